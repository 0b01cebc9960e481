/* Device-control requests the system answers (Linux values) and the terminal
 * size record. Shared by the runtime's <sys/ioctl.h> and the standard
 * environment's: plain C, no other header. */
#ifndef NORVANE_NPOSIX_IOCTL_REQUESTS_H
#define NORVANE_NPOSIX_IOCTL_REQUESTS_H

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

/* Terminal size for TIOCGWINSZ and TIOCSWINSZ: four 16-bit fields. */
struct winsize {
    unsigned short ws_row;
    unsigned short ws_col;
    unsigned short ws_xpixel;
    unsigned short ws_ypixel;
};

#endif
