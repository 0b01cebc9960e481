/* Waiting for descriptors: poll; the record and event bits are the runtime's
 * (nposix/poll_record.h, on the kit's include path). */
#ifndef NORVANE_STDC_POLL_H
#define NORVANE_STDC_POLL_H

#include <nposix/poll_record.h>

#ifdef __cplusplus
extern "C" {
#endif
/* timeout_ms -1 waits without limit. */
int poll(struct pollfd* fds, nfds_t count, int timeout_ms);
#ifdef __cplusplus
}
#endif

#endif
