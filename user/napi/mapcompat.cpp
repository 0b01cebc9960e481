// POSIX memory mapping: mmap, munmap, mprotect, mremap, mincore.
#include <sysgate.h>
#include <stdarg.h>
#include <nposix/syscall_ret.h>
#include <nposix/sys/mman.h>

// prot, flags and fd are widened to int64_t and reach SYS_MMAP in POSIX order; the raw result
// passes through __nposix_ptr.
extern "C" void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    return __nposix_ptr(__nsys(SYS_MMAP, addr, length, (int64_t)prot, (int64_t)flags, (int64_t)fd, offset));
}

extern "C" int munmap(void* addr, size_t length) { return (int)__nerrmap(__nsys(SYS_MUNMAP, addr, length)); }
extern "C" int mprotect(void* addr, size_t length, int prot) {
    return (int)__nerrmap(__nsys(SYS_MPROTECT, addr, length, (int64_t)prot));
}

// The new address is a variable argument that exists only with MREMAP_FIXED.
extern "C" void* mremap(void* old_addr, size_t old_size, size_t new_size, int flags, ...) {
    // Stays null without MREMAP_FIXED, so the kernel then receives a null fifth argument.
    void* new_addr = nullptr;
    if (flags & MREMAP_FIXED) {
        va_list ap;
        va_start(ap, flags);
        // This is read only under the flag because callers without it pass no fifth argument, and
        // va_arg would take whatever lies there.
        new_addr = va_arg(ap, void*);
        va_end(ap);
    }
    return __nposix_ptr(__nsys(SYS_MREMAP, old_addr, old_size, new_size, (int64_t)flags, new_addr));
}

extern "C" int mincore(void* addr, size_t length, unsigned char* vec) {
    return (int)__nerrmap(__nsys(SYS_MINCORE, addr, length, vec));
}
