/* One piece of a vectored read or write. Shared by the runtime's <sys/uio.h>
 * and the standard environment's: plain C, no other header. */
#ifndef NORVANE_NPOSIX_IOVEC_RECORD_H
#define NORVANE_NPOSIX_IOVEC_RECORD_H

struct iovec {
    void* iov_base;
    __SIZE_TYPE__ iov_len;
};

#endif
