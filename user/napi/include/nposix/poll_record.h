/* The record poll reads and writes for each descriptor, and its event bits
 * (Linux values). Shared by the runtime's <poll.h> and the standard
 * environment's: plain C, no other header. */
#ifndef NORVANE_NPOSIX_POLL_RECORD_H
#define NORVANE_NPOSIX_POLL_RECORD_H

typedef __UINT64_TYPE__ nfds_t;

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

#endif
