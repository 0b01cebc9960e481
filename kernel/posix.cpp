// POSIX services: the Linux-numbered calls of the POSIX layer and the allocator.
#include "kernel.h"
#include "service.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include <sysno.h>

namespace {

// Turns a failing libc return (negative) into -errno, so a service returns either its non-negative
// result or a negated error number.
int64_t result(int64_t r) { return r < 0 ? -errno : r; }

// Only descriptors that guest_fd_ok accepts are closed; any other descriptor gets -EBADF without
// reaching the host. The descriptor leaves the guest's set before close, even if close then fails.
int64_t sys_close(const uint64_t a[6]) {
    int fd = (int)a[0];
    if (!guest_fd_ok(fd)) return -EBADF;
    guest_fd_remove(fd);
    return result(close(fd));
}

// mmap signals failure with MAP_FAILED rather than a negative value, so it is compared explicitly.
int64_t sys_mmap(const uint64_t a[6]) {
    void* p = mmap((void*)a[0], a[1], (int)a[2], (int)a[3], (int)a[4], (off_t)a[5]);
    return p == MAP_FAILED ? -errno : (int64_t)p;
}

int64_t sys_munmap(const uint64_t a[6]) { return result(munmap((void*)a[0], a[1])); }
int64_t sys_mprotect(const uint64_t a[6]) { return result(mprotect((void*)a[0], a[1], (int)a[2])); }

int64_t sys_mremap(const uint64_t a[6]) {
    void* p = mremap((void*)a[0], a[1], a[2], (int)a[3], (void*)a[4]);
    return p == MAP_FAILED ? -errno : (int64_t)p;
}

// In each row, the six-character string has a non-dash character for each argument the handler
// reads, and a dash for each argument it ignores.
const Service rows[] = {
    {SYS_CLOSE, "close", sys_close, "d-----"},
    {SYS_MMAP, "mmap", sys_mmap, "xuxxdx"},
    {SYS_MPROTECT, "mprotect", sys_mprotect, "xux---"},
    {SYS_MUNMAP, "munmap", sys_munmap, "xu----"},
    {SYS_MREMAP, "mremap", sys_mremap, "xuuxx-"},
};

}  // namespace

SERVICE_FAMILY(posix_family, "posix", rows);
