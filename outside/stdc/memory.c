/* Memory mapping over the system's calls, the page size and sysconf. */
#include <errno.h>
#include <limits.h>
#include <stdarg.h>
#include <sys/mman.h>
#include <unistd.h>
#include "glue.h"

/* Used both for alignment checks and as the step between page probes. */
#define PAGE 4096

void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    /* NSTD_CALL gives -1 on failure; mmap turns that into MAP_FAILED, since -1 is no address. */
    long r = NSTD_CALL(SYS_MMAP, addr, length, prot, flags, fd, offset);
    return r == -1 ? MAP_FAILED : (void*)r;
}

int munmap(void* addr, size_t length) { return (int)NSTD_CALL(SYS_MUNMAP, addr, length); }
int mprotect(void* addr, size_t length, int prot) { return (int)NSTD_CALL(SYS_MPROTECT, addr, length, prot); }

void* mremap(void* old_addr, size_t old_size, size_t new_size, int flags, ...) {
    void* new_addr = NULL;
    /* The variadic slot is read only when MREMAP_FIXED is set, because callers without the flag
       may not pass it; otherwise NULL goes to the system. */
    if (flags & MREMAP_FIXED) {
        va_list args;
        va_start(args, flags);
        new_addr = va_arg(args, void*);
        va_end(args);
    }
    long r = NSTD_CALL(SYS_MREMAP, old_addr, old_size, new_size, flags, new_addr);
    return r == -1 ? MAP_FAILED : (void*)r;
}

int mincore(void* addr, size_t length, unsigned char* vec) { return (int)NSTD_CALL(SYS_MINCORE, addr, length, vec); }

/* A page-aligned range whose pages are mapped (mincore says so), or -1 with
 * EINVAL (misaligned) or ENOMEM (not mapped). */
static int mapped(const void* addr, size_t length) {
    /* A misaligned start fails before any probe. */
    if ((uintptr_t)addr % PAGE) return (int)__nstd_fail(EINVAL);
    unsigned char one;
    /* Probes one byte per page: from an aligned address, a length of 10000 probes offsets 0, 4096
       and 8192; a length of 0 probes nothing and succeeds. */
    for (size_t off = 0; off < length; off += PAGE)
        if (mincore((char*)addr + off, 1, &one)) return (int)__nstd_fail(ENOMEM);
    return 0;
}

int msync(void* addr, size_t length, int flags) {
    /* Asking for both synchronous and asynchronous syncing is rejected; flags with neither set are
       accepted. */
    if ((flags & MS_SYNC) && (flags & MS_ASYNC)) return (int)__nstd_fail(EINVAL);
    return mapped(addr, length);
}

int madvise(void* addr, size_t length, int advice) {
    /* Only advice values 0 to 4 are known. */
    if (advice < MADV_NORMAL || advice > MADV_DONTNEED) return (int)__nstd_fail(EINVAL);
    return mapped(addr, length);
}

int posix_madvise(void* addr, size_t length, int advice) {
    /* posix_madvise returns the error number instead of setting errno, so errno is saved and
       restored around madvise. */
    int saved = errno;
    int r = madvise(addr, length, advice) ? errno : 0;
    errno = saved;
    return r;
}

int mlock(const void* addr, size_t length) {
    /* Rounds the start down to its page and grows the length by the amount cut off, so mapped
       never sees a misaligned address: 0x1010 with length 100 becomes 0x1000 with length 116, one
       page. */
    return mapped((const void*)((uintptr_t)addr & ~(uintptr_t)(PAGE - 1)), length + (uintptr_t)addr % PAGE);
}
/* With no paging, unlocking makes the same range check as locking. */
int munlock(const void* addr, size_t length) { return mlock(addr, length); }

int getpagesize(void) { return PAGE; }

/* What the system's limits are; EINVAL for a name it does not know. */
long sysconf(int name) {
    switch (name) {
    case _SC_PAGESIZE: return PAGE;
    /* Ticks per second. */
    case _SC_CLK_TCK: return 1000;
    case _SC_OPEN_MAX: return 1024;
    case _SC_ARG_MAX: return 131072;
    case _SC_CHILD_MAX: return 64;
    case _SC_NGROUPS_MAX: return 0;
    case _SC_LINE_MAX: return 2048;
    case _SC_HOST_NAME_MAX: return 64;
    case _SC_LOGIN_NAME_MAX: return 64;
    case _SC_TTY_NAME_MAX: return 32;
    case _SC_SYMLOOP_MAX: return 40;
    case _SC_NPROCESSORS_CONF:
    case _SC_NPROCESSORS_ONLN: return 1;
    /* The memory size the system reports, divided by the page size: 1 GiB gives 262144 pages. */
    case _SC_PHYS_PAGES: return (long)(__nsys(SYS_GETMEMORYSIZE) / PAGE);
    case _SC_IOV_MAX: return 1024;
    case _SC_VERSION: return 200809L;
    case _SC_TIMERS:
    case _SC_MONOTONIC_CLOCK: return 200809L;
    /* Unknown names fail through __nstd_fail with EINVAL. */
    default: return __nstd_fail(EINVAL);
    }
}
