// POSIX multiplexing: poll.
#include <sysgate.h>
#include <nposix/syscall_ret.h>
#include <nposix/poll.h>

// The cast sign-extends timeout_ms, so a negative timeout stays negative in 64 bits.
extern "C" int poll(struct pollfd* fds, nfds_t nfds, int timeout_ms) {
    return (int)__nerrmap(__nsys(SYS_POLL, fds, nfds, (int64_t)timeout_ms));
}
