/* Device control: ioctl and the terminal requests (Linux values). */
#ifndef NORVANE_NPOSIX_SYS_IOCTL_H
#define NORVANE_NPOSIX_SYS_IOCTL_H

#include <napi_types.h>

NAPI_EXTERN_C_BEGIN

#define TCGETS 0x5401
#define TCSETS 0x5402
#define TCSETSW 0x5403
#define TCSETSF 0x5404
#define TCFLSH 0x540B
#define TIOCOUTQ 0x5411
#define TIOCGWINSZ 0x5413
#define TIOCSWINSZ 0x5414
#define FIONREAD 0x541B
#define FIONBIO 0x5421
#define TIOCGPTN 0x80045430
#define TIOCSPTLCK 0x40045431
#define TIOCGPTLCK 0x80045439

/* Terminal size for TIOCGWINSZ and TIOCSWINSZ. */
struct winsize {
    uint16_t ws_row;
    uint16_t ws_col;
    uint16_t ws_xpixel;
    uint16_t ws_ypixel;
};
NAPI_LAYOUT(sizeof(struct winsize) == 8, "winsize is 8 bytes");

/* Always passes one pointer-sized third argument (null for requests without one). */
int ioctl(int fd, unsigned long request, ...);

NAPI_EXTERN_C_END

#endif
