// Standard input read ahead for napi_Input (see input.h).
#include "host/input.h"

#include "host/output.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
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
    bool pipe_locked = false;  // this process holds the pipe's reader lock (below)
    char buf[AHEAD] = {};  // all zero: no constructor writing it at start
    size_t len = 0;    // bytes in buf
    size_t taken = 0;  // of them, handed out as lines
};
Ahead g;

// A piped standard input may be shared by several processes of the run (a
// fork, a started image): bytes looked at in the pipe are the next reader's
// too until they are consumed. So a process looks only while it holds the
// pipe's reader lock, an exclusive flock on a file description of its own
// for the pipe (descriptions of one pipe exclude each other, whichever
// process holds them), and keeps it until it has consumed what it took.
// `wait` is a second description: blocking on it waits for whoever holds
// the lock, this process included, without ever taking it over.
int g_peek[2] = {-1, -1};  // a pipe of our own that tee copies into
int g_lock_fd = -1, g_wait_fd = -1;
dev_t g_lock_dev;
ino_t g_lock_ino;

// A descriptor of norvane-run's, moved clear of the low numbers that the
// program's own descriptors take.
int high_fd(int fd) {
    if (fd < 0) return -1;
    int high = fcntl(fd, F_DUPFD_CLOEXEC, 100);
    close(fd);
    return high;
}

// A pipe for norvane-run, its ends clear of the program's numbers.
bool own_pipe(int fds[2]) {
    int p[2];
    if (pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    for (int i = 0; i < 2; i++) fds[i] = high_fd(p[i]);
    return fds[0] >= 0 && fds[1] >= 0;
}

// A forked child has descriptions of its own, so that it excludes its parent.
void child_after_fork() {
    for (int* fd : {&g_lock_fd, &g_wait_fd, &g_peek[0], &g_peek[1]}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    g.pipe_locked = false;
    g.len = g.taken = 0;
}

// The reader lock's two descriptions for the pipe on descriptor 0 (opened
// again when descriptor 0 has changed); false when they cannot be had.
bool lock_fds(const struct stat& st) {
    if (g_lock_fd >= 0 && g_lock_dev == st.st_dev && g_lock_ino == st.st_ino) return true;
    static bool forks_seen = pthread_atfork(nullptr, nullptr, child_after_fork) == 0;
    (void)forks_seen;
    for (int* fd : {&g_lock_fd, &g_wait_fd}) {
        if (*fd >= 0) close(*fd);
        *fd = high_fd(open("/proc/self/fd/0", O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    }
    if (g_lock_fd < 0 || g_wait_fd < 0) return false;
    g_lock_dev = st.st_dev, g_lock_ino = st.st_ino;
    return true;
}

void unlock_pipe() {
    if (g.pipe_locked) flock(g_lock_fd, LOCK_UN);
    g.pipe_locked = false;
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
    unlock_pipe();
    g.len = g.taken = 0;
    g_input_ahead.store(false, std::memory_order_relaxed);
}

// Fills the empty buffer from a file or from what waits in a pipe: the count,
// 0 at the end of input, -1 on an error, -2 when tee cannot look, or -4 when
// the pipe is empty again (another reader took its bytes).
ssize_t fill(bool file, int peek_w, int peek_r) {
    if (g.len) return (ssize_t)g.len;  // another thread filled it meanwhile
    ssize_t k = file ? read(0, g.buf, AHEAD) : tee(0, peek_w, AHEAD, SPLICE_F_NONBLOCK);
    if (!file && k > 0 && read(peek_r, g.buf, (size_t)k) != k) return -2;
    if (!file && k < 0) return errno == EAGAIN ? -4 : -2;
    if (k > 0) g.len = (size_t)k, g.kind = file ? Kind::File : Kind::Pipe;
    return k;
}

// With the lock held and nothing in the buffer: a pipe's bytes are looked at
// once this process holds its reader lock. -3: the lock is another process's.
ssize_t fill_pipe() {
    if (!g.pipe_locked && flock(g_lock_fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? -3 : -2;
    g.pipe_locked = true;
    ssize_t k = fill(false, g_peek[1], g_peek[0]);
    if (k <= 0) unlock_pipe();
    return k;
}

}  // namespace

ssize_t input_piece(char* buf, size_t max) {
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
        if (!file && !(S_ISFIFO(st.st_mode) && (g_peek[0] >= 0 || own_pipe(g_peek)) && lock_fds(st))) break;
        if (!file) {
            out_flush();  // a prompt is shown before the program waits for input
            struct pollfd p = {0, POLLIN, 0};
            while (poll(&p, 1, -1) < 0 && errno == EINTR) {}
        }
        g.lock.lock();
        ssize_t k = file ? fill(true, -1, -1) : g.len ? (ssize_t)g.len : fill_pipe();
        g.lock.unlock();
        if (k == -3) {  // another process is taking lines: wait until it has consumed them
            while (flock(g_wait_fd, LOCK_EX) != 0 && errno == EINTR) {}
            flock(g_wait_fd, LOCK_UN);
            continue;
        }
        if (k == -4) continue;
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
