/* A real pseudo-terminal pair through "/dev/ptmx" and "/dev/pts/N": naming,
 * the lock, terminal requests, and a round trip each way seen by poll, select
 * and pselect. Argument: the name of a terminal that tests/posix/scratch.py
 * holds open, which the program must not reach. C++, so that the tables of
 * calls run in their written order. */
#include <fcntl.h>
#include <unistd.h>
#include <poll.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/select.h>
#include <sys/uio.h>
#include <sys/ioctl.h>
#include <nposix/stdlib.h>
#include "../common/check.h"

#define ECHO_FLAG 0x8 /* c_lflag's ECHO */
#define LFLAG_AT 12   /* offset of c_lflag in the kernel's termios */

static int64_t res(int64_t r) { return r == -1 ? -errno : r; }

static int64_t put(int fd, const char* text) {
    struct iovec v = {(void*)text, strlen(text)};
    return writev(fd, &v, 1);
}

/* Waits up to 5 s for fd to be readable, then reads what is there. */
static const char* take(int fd, char* buf, size_t size) {
    struct pollfd p = {fd, POLLIN, 0};
    struct iovec v = {buf, size - 1};
    memset(buf, 0, size);
    if (poll(&p, 1, 5000) != 1) return "(nothing to read)";
    return readv(fd, &v, 1) > 0 ? buf : "(read failed)";
}

int main(int argc, char** argv, char** envp) {
    char want[32], buf[64];
    int m = posix_openpt(O_RDWR | O_NOCTTY), n = -1;
    check_true("posix_openpt", m >= 0);
    check_u64("grantpt", (uint64_t)grantpt(m), 0);
    check_u64("TIOCGPTN", (uint64_t)ioctl(m, TIOCGPTN, &n), 0);
    char* name = ptsname(m);
    snprintf(want, sizeof want, "/dev/pts/%d", n);
    check_str("ptsname", name, want);

    char other[32];
    snprintf(other, sizeof other, "/dev/pts/%d", n + 1000);
    const struct {
        const char* what;
        int64_t got, want;
    } opens[] = {
        {"slave while locked", res(open(want, O_RDWR | O_NOCTTY)), -EIO},
        {"unlockpt", res(unlockpt(m)), 0},
        {"a terminal the program did not open", res(open(other, O_RDWR | O_NOCTTY)), -ENOENT},
        {"a terminal of someone else", res(open(argc > 1 ? argv[1] : "", O_RDWR | O_NOCTTY)), -ENOENT},
        {"not exactly the device name", res(open("/dev//ptmx", O_RDWR | O_NOCTTY)), -ENOENT},
    };
    for (unsigned i = 0; i < sizeof opens / sizeof opens[0]; i++) check_u64(opens[i].what, (uint64_t)opens[i].got, (uint64_t)opens[i].want);

    int s = open(want, O_RDWR | O_NOCTTY);
    check_true("open the slave", s >= 0);
    unsigned char tio[64];
    check_u64("TCGETS", (uint64_t)ioctl(s, TCGETS, tio), 0);
    tio[LFLAG_AT] &= (unsigned char)~ECHO_FLAG;
    check_u64("TCSETS without echo", (uint64_t)ioctl(s, TCSETS, tio), 0);
    struct winsize ws = {24, 80, 0, 0}, got = {0, 0, 0, 0};
    check_u64("TIOCSWINSZ", (uint64_t)ioctl(m, TIOCSWINSZ, &ws), 0);
    check_true("TIOCGWINSZ", ioctl(s, TIOCGWINSZ, &got) == 0 && got.ws_row == 24 && got.ws_col == 80);

    errno = 0;
    check_true("TIOCSTI refused", ioctl(s, 0x5412, "x") == -1 && errno == ENOTTY);

    struct pollfd idle = {s, POLLIN, 0};
    check_u64("poll before data", (uint64_t)poll(&idle, 1, 0), 0);
    check_u64("writev master", (uint64_t)put(m, "ping\n"), 5);
    check_str("slave reads", take(s, buf, sizeof buf), "ping\n");
    check_u64("writev slave", (uint64_t)put(s, "pong\n"), 5);

    fd_set rs;
    struct timeval tv = {5, 0};
    FD_ZERO(&rs);
    FD_SET(m, &rs);
    check_u64("select master", (uint64_t)select(m + 1, &rs, 0, 0, &tv), 1);
    check_str("master reads", take(m, buf, sizeof buf), "pong\r\n");

    /* pselect with a mask only works when the mask record says 8 bytes. */
    uint64_t mask = 0;
    struct timespec ts = {5, 0};
    const void* masks[] = {&mask, 0};
    for (const void* sigmask : masks) {
        put(s, "x\n");
        FD_ZERO(&rs);
        FD_SET(m, &rs);
        check_u64(sigmask ? "pselect with a mask" : "pselect without mask",
                  (uint64_t)pselect(m + 1, &rs, 0, 0, &ts, sigmask), 1);
        take(m, buf, sizeof buf);
    }

    int count = -1;
    put(m, "abc\n");
    take(s, buf, 2);  // waits for the line, reads one byte
    check_true("FIONREAD", ioctl(s, FIONREAD, &count) == 0 && count == 3);

    /* Every call formats into the same buffer. */
    int m2 = posix_openpt(O_RDWR | O_NOCTTY), n2 = -1;
    ioctl(m2, TIOCGPTN, &n2);
    char* name2 = ptsname(m2);
    snprintf(want, sizeof want, "/dev/pts/%d", n2);
    check_true("ptsname keeps one buffer", name2 == name);
    check_str("ptsname second terminal", name2, want);

    /* Once its master is closed, a terminal's name leads nowhere. */
    snprintf(want, sizeof want, "/dev/pts/%d", n);
    close(s);
    check_u64("close master", (uint64_t)close(m), 0);
    check_u64("slave of a closed master", (uint64_t)res(open(want, O_RDWR | O_NOCTTY)), (uint64_t)-ENOENT);
    close(m2);
    return check_done();
}
