// Console services: text to standard output, a line or one key from standard
// input, serial output to standard error or the --serial file.
#include "core/guestmem.h"
#include "host/message.h"
#include "core/options.h"
#include "core/service.h"
#include "host/input.h"
#include "host/output.h"
#include "supervisor/supervisor.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <sysno.h>

namespace {

// The longest line 7382 stores: longer input is cut here, the rest of the
// line is read and dropped. The caller's buffer holds INPUT_MAX + 1 bytes.
constexpr size_t INPUT_MAX = 1023;
// 7382 and 7383 at the end of standard input.
constexpr int64_t END_OF_INPUT = -1;

// Writes the program's text at p to fd (not standard output) through a
// buffer of its own. Not inlined: the buffer stays off the stack of the
// usual write to standard output (a new page of stack to fault in).
__attribute__((noinline)) int64_t write_text_to(int fd, const char* p) {
    size_t len;
    if (int e = guest_strlen(p, SIZE_MAX / 2, &len)) return e;
    out_flush();  // what the program wrote before this comes first in a shared file
    for (size_t done = 0; done < len;) {
        char buf[4096];
        size_t n = std::min(len - done, sizeof buf);
        if (guest_read(buf, p + done, n) != 0) return -EFAULT;
        for (size_t at = 0; at < n;) {
            ssize_t k = write_waiting(fd, buf + at, n - at);
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) return k < 0 ? -errno : -EIO;
            at += (size_t)k;
        }
        done += n;
    }
    return (int64_t)len;
}

// Writes the program's text at p, then suffix, to standard output or fd; the
// result is the number of bytes written, or -errno. Measured first, then copied
// out once.
int64_t write_text(int fd, const char* p, const char* suffix) {
    if (fd != 1) return write_text_to(fd, p);
    int64_t len = out_put_guest_text(p, SIZE_MAX / 2);
    if (len < 0) return len;
    int64_t r = *suffix ? out_put(suffix, strlen(suffix)) : 0;
    return r < 0 ? r : len + r;
}

Errno sys_output(GuestStr text) { return write_text(1, text.p, ""); }
Errno sys_printline(GuestStr text) { return write_text(1, text.p, "\n"); }
Errno sys_endline() { return out_put("\n", 1); }

// One byte of standard input: 0-255, or END_OF_INPUT. Unbuffered, so that
// nothing after the byte is taken from a later reader (another image, read(0)).
int64_t read_byte() {
    out_flush();  // a prompt is shown before the program waits for input
    unsigned char c;
    for (;;) {
        ssize_t k = read(0, &c, 1);
        if (k == 1) return c;
        if (k < 0 && errno == EINTR) continue;
        return END_OF_INPUT;
    }
}

// A line without its "\n" (or "\r\n") into the caller's buffer, cut at
// INPUT_MAX characters (the rest of the line is read and dropped); the result
// is the number of characters stored (END_OF_INPUT, -EFAULT).
Value sys_input(GuestPtr<char> buf) {
    // Pieces land in place; once the line is full, the rest of it goes to drop.
    char line[INPUT_MAX + 2], drop[256];
    size_t n = 0;
    bool any = false, newline = false;
    while (!newline) {
        bool full = n == INPUT_MAX;
        char* to = full ? drop : line + n;
        ssize_t k = input_piece(to, full ? sizeof drop : INPUT_MAX + 1 - n);  // room for the "\n"
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;
        any = true;
        newline = to[k - 1] == '\n';
        if (!full) n = std::min(n + (size_t)k - newline, INPUT_MAX);
    }
    if (!any) {
        char none = 0;
        return guest_write(buf.p, &none, 1) ? -EFAULT : END_OF_INPUT;
    }
    if (n && line[n - 1] == '\r' && newline) n--;
    line[n] = 0;
    return guest_write(buf.p, line, n + 1) ? -EFAULT : (int64_t)n;
}

// One key: from a terminal as soon as it is pressed (no echo, no waiting for
// Enter; the terminal's settings are restored at once); otherwise the next byte.
Value sys_getch() {
    struct termios saved;
    if (!isatty(0) || tcgetattr(0, &saved) != 0) return read_byte();
    struct termios raw = saved;
    raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &raw);
    int64_t c = read_byte();
    tcsetattr(0, TCSANOW, &saved);
    return c;
}

// Standard error, or the --serial file (appended to, so that every process of
// the run adds its lines), opened on first use.
int serial_fd() {
    if (!g_opt.serial_path) return 2;
    if (g_opt.serial_fd >= 0) return g_opt.serial_fd;
    if (g_opt.serial_err) return -g_opt.serial_err;  // told by the supervisor
    static int fd = [] {
        int f = open_output(g_opt.serial_path, false);
        if (f >= 0) return f;
        say("cannot open the serial file %s: %s", g_opt.serial_path,
            f == -ELOOP ? "a symbolic link (refused)" : strerror(-f));
        return f;
    }();
    return fd;
}

Errno sys_serial(GuestStr text) {
    int fd = serial_fd();
    if (fd < 0) return fd;
    return write_text(fd, text.p, "");
}

const Service rows[] = {
    SERVICE(SYS_OUTPUT, "output", sys_output),
    SERVICE(SYS_INPUT, "input", sys_input),
    SERVICE(SYS_GETCH, "getch", sys_getch),
    SERVICE(SYS_ENDLINE, "endline", sys_endline),
    SERVICE(SYS_PRINTLINE, "printline", sys_printline),
    SERVICE(SYS_OUTPUTREST, "output_rest", sys_output),
    SERVICE(SYS_OUTPUTSERIAL, "output_serial", sys_serial),
};

}  // namespace

SERVICE_FAMILY(console_family, "console", rows);
