/* Device control: ioctl and the terminal requests (the system's values). */
#ifndef NORVANE_STDC_SYS_IOCTL_H
#define NORVANE_STDC_SYS_IOCTL_H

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

struct winsize {
    unsigned short ws_row, ws_col, ws_xpixel, ws_ypixel;
};

#ifdef __cplusplus
extern "C" {
#endif
/* Passes one pointer-sized argument (zero for requests without one). */
int ioctl(int fd, unsigned long request, ...);
#ifdef __cplusplus
}
#endif

#endif
