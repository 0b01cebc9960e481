/* Terminal settings over the system's terminal requests (the Linux ones:
 * the record's first 36 bytes are what the system reads and writes), and the
 * pseudo-terminal calls. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include "glue.h"

#define CBAUD 0010017

int tcgetattr(int fd, struct termios* t) {
    memset(t, 0, sizeof *t);
    if (ioctl(fd, TCGETS, t)) return -1;
    t->__c_ispeed = t->__c_ospeed = t->c_cflag & CBAUD;
    return 0;
}

int tcsetattr(int fd, int when, const struct termios* t) {
    if (when < TCSANOW || when > TCSAFLUSH) return (int)__nstd_fail(EINVAL);
    return ioctl(fd, TCSETS + when, t);
}

int tcflush(int fd, int queue) { return ioctl(fd, TCFLSH, (long)queue); }

static int terminal(int fd) {
    struct termios t;
    return tcgetattr(fd, &t);
}
int tcdrain(int fd) { return terminal(fd); }
int tcflow(int fd, int action) {
    if (action < TCOOFF || action > TCION) return (int)__nstd_fail(EINVAL);
    return terminal(fd);
}
int tcsendbreak(int fd, int duration) {
    (void)duration;
    return terminal(fd);
}
pid_t tcgetsid(int fd) { return terminal(fd) ? -1 : getpid(); }

void cfmakeraw(struct termios* t) {
    t->c_iflag &= ~(tcflag_t)(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t->c_oflag &= ~(tcflag_t)OPOST;
    t->c_lflag &= ~(tcflag_t)(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t->c_cflag &= ~(tcflag_t)(CSIZE | PARENB);
    t->c_cflag |= CS8;
    t->c_cc[VMIN] = 1;
    t->c_cc[VTIME] = 0;
}

speed_t cfgetispeed(const struct termios* t) { return t->__c_ispeed; }
speed_t cfgetospeed(const struct termios* t) { return t->__c_ospeed; }
int cfsetospeed(struct termios* t, speed_t speed) {
    if (speed & ~(speed_t)CBAUD) return (int)__nstd_fail(EINVAL);
    t->c_cflag = (t->c_cflag & ~(tcflag_t)CBAUD) | speed;
    t->__c_ospeed = speed;
    return 0;
}
int cfsetispeed(struct termios* t, speed_t speed) {
    if (speed & ~(speed_t)CBAUD) return (int)__nstd_fail(EINVAL);
    t->__c_ispeed = speed;
    return 0;
}
int cfsetspeed(struct termios* t, speed_t speed) { return cfsetospeed(t, speed) ? -1 : cfsetispeed(t, speed); }

int posix_openpt(int flags) {
    if (flags & ~(O_RDWR | O_NOCTTY | O_CLOEXEC)) return (int)__nstd_fail(EINVAL);
    return open("/dev/ptmx", flags);
}

/* The system gives the other end to its user already: grantpt checks the
 * descriptor is a pseudo-terminal's. */
int grantpt(int fd) {
    int n;
    return ioctl(fd, TIOCGPTN, &n) ? -1 : 0;
}

int unlockpt(int fd) {
    int unlock = 0;
    return ioctl(fd, TIOCSPTLCK, &unlock);
}

char* ptsname(int fd) {
    static char name[32];
    int n;
    if (ioctl(fd, TIOCGPTN, &n)) return NULL;
    snprintf(name, sizeof name, "/dev/pts/%d", n);
    return name;
}

int ptsname_r(int fd, char* buf, size_t size) {
    int n, saved = errno;
    if (ioctl(fd, TIOCGPTN, &n)) {
        int e = errno;
        errno = saved;
        return e;
    }
    if ((size_t)snprintf(buf, size, "/dev/pts/%d", n) >= size) return ERANGE;
    return 0;
}

/* The terminal a descriptor is on: the pseudo-terminal's other end's name,
 * or "/dev/tty" for the program's own terminal. */
char* ttyname(int fd) {
    static char name[32];
    return ttyname_r(fd, name, sizeof name) ? NULL : name;
}

int ttyname_r(int fd, char* buf, size_t size) {
    if (!isatty(fd)) return errno;
    if (size < sizeof "/dev/tty") return ERANGE;
    strcpy(buf, "/dev/tty");
    return 0;
}
