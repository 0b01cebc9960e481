/* Vectored input and output; the iovec record is the runtime's
 * (nposix/iovec_record.h, on the kit's include path). */
#ifndef NORVANE_STDC_SYS_UIO_H
#define NORVANE_STDC_SYS_UIO_H

#include <sys/types.h>

#include <nposix/iovec_record.h>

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
