/* poll: wait for events on a set of descriptors. */
#ifndef NORVANE_NPOSIX_POLL_H
#define NORVANE_NPOSIX_POLL_H

#include <napi_types.h>

NAPI_EXTERN_C_BEGIN

typedef uint64_t nfds_t;

struct pollfd {
    int fd;
    int16_t events;
    int16_t revents;
};
NAPI_LAYOUT(sizeof(struct pollfd) == 8, "pollfd is 8 bytes");
NAPI_LAYOUT(offsetof(struct pollfd, events) == 4, "events at 4");
NAPI_LAYOUT(offsetof(struct pollfd, revents) == 6, "revents at 6");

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

/* timeout_ms -1 waits without limit. */
int poll(struct pollfd* fds, nfds_t nfds, int timeout_ms);

NAPI_EXTERN_C_END

#endif
