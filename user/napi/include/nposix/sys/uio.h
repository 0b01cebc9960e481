/* Vectored I/O: readv and writev. */
#ifndef NORVANE_NPOSIX_SYS_UIO_H
#define NORVANE_NPOSIX_SYS_UIO_H

#include <napi_types.h>
#include <nposix/iovec_record.h>

NAPI_EXTERN_C_BEGIN

NAPI_LAYOUT(sizeof(struct iovec) == 16, "iovec is 16 bytes");
NAPI_LAYOUT(offsetof(struct iovec, iov_len) == 8, "iov_len at 8");

/* Byte counts are returned whole (64 bits). */
ssize_t readv(int fd, const struct iovec* iov, int iovcnt);
ssize_t writev(int fd, const struct iovec* iov, int iovcnt);

NAPI_EXTERN_C_END

#endif
