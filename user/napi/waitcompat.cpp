// POSIX multiplexing: select and pselect.
#include <sysgate.h>
#include <nposix/syscall_ret.h>
#include <nposix/sys/select.h>

extern "C" int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, struct timeval* timeout) {
    return (int)__nerrmap(__nsys(SYS_SELECT, (int64_t)nfds, readfds, writefds, exceptfds, timeout));
}

// The kernel takes the signal mask and its length packed in one record, passed
// even when there is no mask.
extern "C" int pselect(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const struct timespec* timeout,
                       const void* sigmask) {
    nrv_pselect6_arg mask = {sigmask, sigmask ? (size_t)8 : (size_t)0};
    return (int)__nerrmap(__nsys(SYS_PSELECT6, (int64_t)nfds, readfds, writefds, exceptfds, timeout, &mask));
}
