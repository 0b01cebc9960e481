/* poll: wait for events on a set of descriptors. */
#ifndef NORVANE_NPOSIX_POLL_H
#define NORVANE_NPOSIX_POLL_H

#include <napi_types.h>
#include <nposix/poll_record.h>

NAPI_EXTERN_C_BEGIN

NAPI_LAYOUT(sizeof(struct pollfd) == 8, "pollfd is 8 bytes");
NAPI_LAYOUT(offsetof(struct pollfd, events) == 4, "events at 4");
NAPI_LAYOUT(offsetof(struct pollfd, revents) == 6, "revents at 6");

/* timeout_ms -1 waits without limit. */
int poll(struct pollfd* fds, nfds_t nfds, int timeout_ms);

NAPI_EXTERN_C_END

#endif
