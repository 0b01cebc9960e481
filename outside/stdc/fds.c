/* Descriptor calls over the system's: ioctl, readv and writev, poll and
 * select, ftruncate, fcntl's descriptor flags. The system has no call that
 * copies a descriptor or makes a pipe: dup, dup2 and pipe answer ENOSYS
 * (EBADF for a descriptor that is not open). */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utime.h>
#include "glue.h"

int ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    uint64_t arg = va_arg(args, uint64_t);
    va_end(args);
    return (int)NSTD_CALL(SYS_IOCTL, fd, request, arg);
}

ssize_t readv(int fd, const struct iovec* iov, int count) { return NSTD_CALL(SYS_READV, fd, iov, count); }
ssize_t writev(int fd, const struct iovec* iov, int count) { return NSTD_CALL(SYS_WRITEV, fd, iov, count); }

int poll(struct pollfd* fds, nfds_t count, int timeout_ms) { return (int)NSTD_CALL(SYS_POLL, fds, count, timeout_ms); }

/* The library's fd_set holds FD_SETSIZE descriptors, bit n of word n / 64 as
 * the system reads it. */
int select(int count, fd_set* in, fd_set* out, fd_set* err, struct timeval* timeout) {
    if (count < 0 || count > FD_SETSIZE) return (int)__nstd_fail(EINVAL);
    return (int)NSTD_CALL(SYS_SELECT, count, in, out, err, timeout);
}

int ftruncate(int fd, off_t length) { return (int)NSTD_CALL(SYS_FTRUNCATE, fd, length); }

/* A failing close must not hide why the truncation failed. */
int truncate(const char* path, off_t length) {
    int fd = open(path, O_WRONLY);
    if (fd < 0) return -1;
    int r = ftruncate(fd, length);
    int saved = errno;
    close(fd);
    errno = saved;
    return r;
}

/* Writes reach the system at once (no cache of its own to flush): both check
 * the descriptor. */
int fsync(int fd) {
    struct stat st;
    return fstat(fd, &st);
}
int fdatasync(int fd) { return fsync(fd); }

static int fd_checked(int fd, int error) {
    struct stat st;
    if (fstat(fd, &st)) return -1;
    return (int)__nstd_fail(error);
}

int dup(int fd) { return fd_checked(fd, ENOSYS); }
int dup2(int fd, int to) {
    if (to < 0) return (int)__nstd_fail(EBADF);
    if (fd == to) {
        struct stat st;
        return fstat(fd, &st) ? -1 : to;
    }
    return fd_checked(fd, ENOSYS);
}
int pipe(int fds[2]) {
    (void)fds;
    return (int)__nstd_fail(ENOSYS);
}

/* Descriptors never pass to another program, so close-on-exec holds for
 * every one: F_GETFD answers FD_CLOEXEC, F_SETFD accepts any setting. The
 * status flags and locks have no call: F_GETFL, F_SETFL and the locks answer
 * ENOSYS, F_DUPFD as dup; other commands EINVAL. */
int fcntl(int fd, int cmd, ...) {
    struct stat st;
    if (fstat(fd, &st)) return -1;
    switch (cmd) {
    case F_GETFD: return FD_CLOEXEC;
    case F_SETFD: return 0;
    case F_GETFL:
    case F_SETFL:
    case F_GETLK:
    case F_SETLK:
    case F_SETLKW:
    case F_DUPFD:
#ifdef F_DUPFD_CLOEXEC
    case F_DUPFD_CLOEXEC:
#endif
        return (int)__nstd_fail(ENOSYS);
    default: return (int)__nstd_fail(EINVAL);
    }
}

/* The system keeps the times a file was written and read itself: no call
 * sets them. Checks the file, then ENOSYS. */
int utime(const char* path, const struct utimbuf* times) {
    (void)times;
    struct stat st;
    if (stat(path, &st)) return -1;
    return (int)__nstd_fail(ENOSYS);
}
int utimes(const char* path, const struct timeval times[2]) {
    (void)times;
    struct stat st;
    if (stat(path, &st)) return -1;
    return (int)__nstd_fail(ENOSYS);
}
