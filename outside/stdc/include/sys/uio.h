/* Vectored input and output. */
#ifndef NORVANE_STDC_SYS_UIO_H
#define NORVANE_STDC_SYS_UIO_H

#include <sys/types.h>

struct iovec {
    void* iov_base;
    size_t iov_len;
};
#define IOV_MAX 1024

#ifdef __cplusplus
extern "C" {
#endif
ssize_t readv(int fd, const struct iovec* iov, int count);
ssize_t writev(int fd, const struct iovec* iov, int count);
#ifdef __cplusplus
}
#endif

#endif
