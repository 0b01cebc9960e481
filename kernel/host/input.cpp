// Standard input read ahead for napi_Input (see input.h).
#include "host/input.h"

#include "host/output.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <sysno.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

std::atomic<bool> g_input_ahead{false};

namespace {

constexpr size_t AHEAD = 64 * 1024;

// How the bytes in the buffer stand to descriptor 0.
enum class Kind {
    File,  // read: the offset is past them; giving back seeks back over the part not taken
    Pipe,  // only looked at: still in the pipe; giving back consumes the part taken
};

// A lock of one exchange and one store: taken once a line, almost never
// contended (a window message processor calling in while main reads).
struct Lock {
    std::atomic<bool> held{false};
    bool try_lock() { return !held.exchange(true, std::memory_order_acquire); }
    void lock() {
        while (!try_lock()) sched_yield();
    }
    void unlock() { held.store(false, std::memory_order_release); }
};

struct Ahead {
    Lock lock;
    Kind kind = Kind::File;
    char buf[AHEAD] = {};  // all zero: no constructor writing it at start
    size_t len = 0;    // bytes in buf
    size_t taken = 0;  // of them, handed out as lines
};
Ahead g;

// A pipe for norvane-run, its ends clear of the low numbers that the
// program's own descriptors take.
bool own_pipe(int fds[2]) {
    int p[2];
    if (pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    for (int i = 0; i < 2; i++) {
        fds[i] = fcntl(p[i], F_DUPFD_CLOEXEC, 100);
        close(p[i]);
    }
    return fds[0] >= 0 && fds[1] >= 0;
}

// Reads exactly n bytes of descriptor 0 into to (fewer only at its end or on an error).
void consume(char* to, size_t n) {
    while (n) {
        ssize_t k = read(0, to, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return;
        n -= (size_t)k;
    }
}

void give_back_locked() {
    if (g.kind == Kind::File && g.taken < g.len) lseek(0, -(off_t)(g.len - g.taken), SEEK_CUR);
    if (g.kind == Kind::Pipe) consume(g.buf, g.taken);
    g.len = g.taken = 0;
    g_input_ahead.store(false, std::memory_order_relaxed);
}

// Fills the empty buffer from a file or from what waits in a pipe: the count,
// 0 at the end of input, -1 on an error, or -2 when tee cannot look.
ssize_t fill(bool file, int peek_w, int peek_r) {
    if (g.len) return (ssize_t)g.len;  // another thread filled it meanwhile
    ssize_t k = file ? read(0, g.buf, AHEAD) : tee(0, peek_w, AHEAD, SPLICE_F_NONBLOCK);
    if (!file && k > 0 && read(peek_r, g.buf, (size_t)k) != k) return -2;
    if (!file && k < 0) return -2;
    if (k > 0) g.len = (size_t)k, g.kind = file ? Kind::File : Kind::Pipe;
    return k;
}

}  // namespace

ssize_t input_piece(char* buf, size_t max) {
    static int peek[2] = {-1, -1};  // a pipe of our own that tee copies into
    struct stat st;
    for (;;) {
        g.lock.lock();
        if (g.taken < g.len) {
            // A line, or all that is here of one: the rest of a longer line is
            // a later piece.
            size_t n = std::min(g.len - g.taken, max);
            const char* nl = (const char*)memchr(g.buf + g.taken, '\n', n);
            if (nl) n = (size_t)(nl + 1 - (g.buf + g.taken));
            memcpy(buf, g.buf + g.taken, n);
            g.taken += n;
            g_input_ahead.store(true, std::memory_order_relaxed);
            g.lock.unlock();
            return (ssize_t)n;
        }
        give_back_locked();  // every byte was taken: hand them over for real
        g.lock.unlock();

        if (fstat(0, &st) != 0) return 0;  // no standard input
        bool file = S_ISREG(st.st_mode);
        if (!file && !(S_ISFIFO(st.st_mode) && (peek[0] >= 0 || own_pipe(peek)))) break;
        if (!file) {
            out_flush();  // a prompt is shown before the program waits for input
            struct pollfd p = {0, POLLIN, 0};
            while (poll(&p, 1, -1) < 0 && errno == EINTR) {}
        }
        g.lock.lock();
        ssize_t k = fill(file, peek[1], peek[0]);
        g.lock.unlock();
        if (k == -2) break;
        if (k <= 0) return k;
    }
    // A terminal in line mode hands over a line at a time by itself; anything
    // else is read a byte at a time, so that nothing after the line is taken.
    out_flush();
    struct termios tio;
    if (S_ISCHR(st.st_mode) && tcgetattr(0, &tio) == 0 && (tio.c_lflag & ICANON)) return read(0, buf, max);
    return read(0, buf, 1);
}

void input_give_back() {
    if (!g_input_ahead.load(std::memory_order_relaxed)) return;
    g.lock.lock();
    give_back_locked();
    g.lock.unlock();
}

void input_give_back_final() {
    if (!g_input_ahead.load(std::memory_order_relaxed)) return;
    // A reader stuck waiting on a pipe has nothing of ours ahead: wait a second at most.
    for (int i = 0; !g.lock.try_lock(); i++) {
        if (i == 1000) return;
        struct timespec ms = {0, 1000000};
        nanosleep(&ms, nullptr);
    }
    give_back_locked();
    g.lock.unlock();
}

bool input_untouched_by(int64_t nr) {
    switch (nr) {
    case SYS_INPUT:
    case SYS_OUTPUT:
    case SYS_PRINTLINE:
    case SYS_ENDLINE:
    case SYS_OUTPUTREST:
    case SYS_OUTPUTSERIAL: return true;
    default: return false;
    }
}
