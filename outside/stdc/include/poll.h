/* Waiting for descriptors: poll (the system's values). */
#ifndef NORVANE_STDC_POLL_H
#define NORVANE_STDC_POLL_H

typedef unsigned long nfds_t;
struct pollfd {
    int fd;
    short events;
    short revents;
};

#define POLLIN 0x001
#define POLLPRI 0x002
#define POLLOUT 0x004
#define POLLERR 0x008
#define POLLHUP 0x010
#define POLLNVAL 0x020
#define POLLRDNORM 0x040
#define POLLRDBAND 0x080
#define POLLWRNORM 0x100
#define POLLWRBAND 0x200

#ifdef __cplusplus
extern "C" {
#endif
/* timeout_ms -1 waits without limit. */
int poll(struct pollfd* fds, nfds_t count, int timeout_ms);
#ifdef __cplusplus
}
#endif

#endif
