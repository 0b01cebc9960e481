// POSIX vectored I/O: readv and writev; byte counts come back whole.
#include <sysgate.h>
#include <nposix/syscall_ret.h>
#include <nposix/sys/uio.h>

extern "C" ssize_t readv(int fd, const struct iovec* iov, int iovcnt) {
    return __nerrmap(__nsys(SYS_READV, (int64_t)fd, iov, (int64_t)iovcnt));
}
extern "C" ssize_t writev(int fd, const struct iovec* iov, int iovcnt) {
    return __nerrmap(__nsys(SYS_WRITEV, (int64_t)fd, iov, (int64_t)iovcnt));
}
