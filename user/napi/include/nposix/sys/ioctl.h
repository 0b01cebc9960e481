/* Device control: ioctl and the terminal requests (Linux values). */
#ifndef NORVANE_NPOSIX_SYS_IOCTL_H
#define NORVANE_NPOSIX_SYS_IOCTL_H

#include <napi_types.h>
#include <nposix/ioctl_requests.h>

NAPI_EXTERN_C_BEGIN

NAPI_LAYOUT(sizeof(struct winsize) == 8, "winsize is 8 bytes");

/* Always passes one pointer-sized third argument (null for requests without one). */
int ioctl(int fd, unsigned long request, ...);

NAPI_EXTERN_C_END

#endif
