/* Terminal settings (termios.h): the record and request values of the
 * system's terminal, which the settings calls pass through unchanged. */
#ifndef NORVANE_STDC_SYS_TERMIOS_H
#define NORVANE_STDC_SYS_TERMIOS_H

#include <sys/types.h>

typedef unsigned char cc_t;
typedef unsigned int speed_t;
typedef unsigned int tcflag_t;

/* The size of c_cc, which is indexed by the V constants below. */
#define NCCS 32
struct termios {
    tcflag_t c_iflag, c_oflag, c_cflag, c_lflag;
    cc_t c_line;
    cc_t c_cc[NCCS];
    /* Programs should read and set the speeds with the cf functions rather than through these
       reserved names. */
    speed_t __c_ispeed, __c_ospeed;
};

/* Indexes into c_cc; 7 is left unassigned, so VSTART is 8. */
#define VINTR 0
#define VQUIT 1
#define VERASE 2
#define VKILL 3
#define VEOF 4
/* With ICANON off, c_cc[VMIN] and c_cc[VTIME] decide when a read returns, instead of a line
   ending. */
#define VTIME 5
#define VMIN 6
#define VSTART 8
#define VSTOP 9
#define VSUSP 10
#define VEOL 11
#define VREPRINT 12
#define VDISCARD 13
#define VWERASE 14
#define VLNEXT 15
#define VEOL2 16

/* Input-mode bits for c_iflag, each a single octal bit that is tested and set with & and |. */
#define IGNBRK 0000001
#define BRKINT 0000002
#define IGNPAR 0000004
#define PARMRK 0000010
#define INPCK 0000020
#define ISTRIP 0000040
#define INLCR 0000100
#define IGNCR 0000200
#define ICRNL 0000400
#define IXON 0002000
#define IXANY 0004000
#define IXOFF 0010000
#define IMAXBEL 0020000
#define IUTF8 0040000

/* Output-mode bits for c_oflag. */
#define OPOST 0000001
#define ONLCR 0000004
#define OCRNL 0000010
#define ONOCR 0000020
#define ONLRET 0000040

/* CSIZE masks the character size, and CS5 to CS8 are its four values: (c_cflag & CSIZE) == CS8
   reads the size, since CS8 equals the whole mask 060. */
#define CSIZE 0000060
#define CS5 0000000
#define CS6 0000020
#define CS7 0000040
#define CS8 0000060
#define CSTOPB 0000100
#define CREAD 0000200
#define PARENB 0000400
#define PARODD 0001000
#define HUPCL 0002000
#define CLOCAL 0004000

/* Local-mode bits for c_lflag; clearing ICANON and ECHO is the usual step toward raw input. */
#define ISIG 0000001
#define ICANON 0000002
#define ECHO 0000010
#define ECHOE 0000020
#define ECHOK 0000040
#define ECHONL 0000100
#define NOFLSH 0000200
#define TOSTOP 0000400
#define ECHOCTL 0001000
#define ECHOKE 0004000
#define IEXTEN 0100000

/* These are codes rather than rates: B9600 is octal 015, and speeds above B38400 add octal 010000
   to a small index. */
#define B0 0000000
#define B50 0000001
#define B75 0000002
#define B110 0000003
#define B134 0000004
#define B150 0000005
#define B200 0000006
#define B300 0000007
#define B600 0000010
#define B1200 0000011
#define B1800 0000012
#define B2400 0000013
#define B4800 0000014
#define B9600 0000015
#define B19200 0000016
#define B38400 0000017
#define B57600 0010001
#define B115200 0010002
#define B230400 0010003

/* The when argument of tcsetattr. */
#define TCSANOW 0
#define TCSADRAIN 1
#define TCSAFLUSH 2
/* The queue argument of tcflush. */
#define TCIFLUSH 0
#define TCOFLUSH 1
#define TCIOFLUSH 2
/* The action argument of tcflow. */
#define TCOOFF 0
#define TCOON 1
#define TCIOFF 2
#define TCION 3

#ifdef __cplusplus
extern "C" {
#endif
int tcgetattr(int fd, struct termios* t);
int tcsetattr(int fd, int when, const struct termios* t);
int tcflush(int fd, int queue);
/* No line of its own to wait for, stop or break: these check the
 * descriptor is a terminal and succeed. */
int tcdrain(int fd);
int tcflow(int fd, int action);
int tcsendbreak(int fd, int duration);
/* Changes the flags in t only; apply the result with tcsetattr. */
void cfmakeraw(struct termios* t);
speed_t cfgetispeed(const struct termios* t);
speed_t cfgetospeed(const struct termios* t);
int cfsetispeed(struct termios* t, speed_t speed);
int cfsetospeed(struct termios* t, speed_t speed);
int cfsetspeed(struct termios* t, speed_t speed);
pid_t tcgetsid(int fd);
#ifdef __cplusplus
}
#endif

#endif
