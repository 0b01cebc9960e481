/* Device control: ioctl; the requests and the terminal size record are the
 * runtime's (nposix/ioctl_requests.h, on the kit's include path). */
#ifndef NORVANE_STDC_SYS_IOCTL_H
#define NORVANE_STDC_SYS_IOCTL_H

#include <nposix/ioctl_requests.h>

#ifdef __cplusplus
extern "C" {
#endif
/* Passes one pointer-sized argument (zero for requests without one). */
int ioctl(int fd, unsigned long request, ...);
#ifdef __cplusplus
}
#endif

#endif
