// The program's standard output: direct on a terminal, else one buffer written
// out by size, by event (see output.h) or by a timer signal OUT_DELAY_MS after
// the first byte waiting in it.
#include "host/output.h"

#include "core/guestmem.h"
#include "core/lifetime.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace {

constexpr size_t CAP = 64 * 1024;
// Pieces at least this long go straight from the program's memory to the
// host when nothing waits before them (the host checks the address).
constexpr size_t DIRECT = CAP / 2;
constexpr int TIMER_SIGNAL = SIGALRM;

char g_buf[CAP];
size_t g_len;
size_t g_sent;  // bytes of the buffer written out so far
bool g_direct = true;  // a terminal: no buffering
int g_err;             // the first write error, -errno
bool g_told;           // ... and the program has been given it
pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
// The timer that writes waiting bytes out: made when first needed, armed when
// bytes land in an empty buffer, disarmed when the program is about to wait
// (a stray signal would cut its wait short). No thread: a short program's
// output simply goes at its end.
timer_t g_timer;
bool g_timer_made;
bool g_armed;               // with the lock held
std::atomic<bool> g_due;    // the timer went off: the bytes are written by whoever holds the lock next
__thread bool t_holding;    // this thread holds the lock (a signal handler may land on it)

// Waits until fd takes bytes again: a non-blocking descriptor that is full
// (a slow terminal whose standard input the program made non-blocking, which
// shares the file description with standard output).
void wait_writable(int fd) {
    struct pollfd p = {fd, POLLOUT, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {}
}

bool full(ssize_t k, int e) { return k < 0 && (e == EAGAIN || e == EWOULDBLOCK); }

// With the lock held: writes out the buffer. After an error output is dropped.
// Each write and the count of what it wrote are one step for the ending
// signals, which are held off meanwhile: a run ended in the middle writes
// exactly the bytes not yet written, none twice.
int drain() {
    while (g_sent < g_len && !g_err) {
        sigset_t old;
        pthread_sigmask(SIG_BLOCK, &g_ending_set, &old);
        ssize_t k = write(1, g_buf + g_sent, g_len - g_sent);
        int e = errno;
        if (k > 0) g_sent += (size_t)k;
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        if (k < 0 && e == EINTR) continue;
        if (full(k, e)) {
            wait_writable(1);
            continue;
        }
        if (k <= 0) g_err = k < 0 ? -e : -EIO;
    }
    g_len = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);  // never a length past what was sent
    g_sent = 0;
    return g_err;
}

void lock() {
    pthread_mutex_lock(&g_lock);
    t_holding = true;
}

void unlock() {
    t_holding = false;
    pthread_mutex_unlock(&g_lock);
}

// With the lock held: the timer's write, once.
void write_if_due() {
    if (!g_due.exchange(false)) return;
    g_armed = false;
    drain();
}

// The timer's signal: writes out now, or leaves it to the holder of the lock
// (this thread's interrupted code or another thread), which looks at g_due
// after letting the lock go.
void on_timer(int) {
    int saved = errno;
    g_due = true;
    if (pthread_mutex_trylock(&g_lock) == 0) {
        t_holding = true;
        write_if_due();
        unlock();
    }
    errno = saved;
}

// With the lock held: bytes are about to land in an empty buffer. An armed
// timer stays as it is: it goes off within OUT_DELAY_MS of these bytes too.
void first_bytes() {
    if (g_direct || g_armed) return;
    if (!g_timer_made) {
        struct sigevent ev = {};
        ev.sigev_notify = SIGEV_SIGNAL;
        ev.sigev_signo = TIMER_SIGNAL;
        g_timer_made = timer_create(CLOCK_MONOTONIC, &ev, &g_timer) == 0;
    }
    struct itimerspec due = {{0, 0}, {0, OUT_DELAY_MS * 1000000L}};
    g_armed = g_timer_made && timer_settime(g_timer, 0, &due, nullptr) == 0;
    if (!g_armed) g_direct = true;  // no timer: never hold output back
}

// With the lock held: the program is about to wait, its output written out.
void disarm() {
    if (!g_armed) return;
    struct itimerspec off = {};
    timer_settime(g_timer, 0, &off, nullptr);
    g_armed = false;
    g_due = false;
}

// The lock is held across fork, so the child's buffer is whole; timers are
// not inherited: the child makes its own when it first needs one.
void before_fork() { pthread_mutex_lock(&g_lock); }
void parent_after_fork() { pthread_mutex_unlock(&g_lock); }
void child_after_fork() {
    pthread_mutex_init(&g_lock, nullptr);
    g_timer_made = false;
    g_armed = false;
    g_due = false;
    g_len = g_sent = 0;  // written by the parent before it forked
}

// Appends with the lock held; copy(dst, n) fills dst: 0 or -EFAULT.
template <class Copy>
int64_t append(size_t n, Copy copy) {
    size_t done = 0;
    while (done < n) {
        if (g_len == CAP && drain()) return g_err;
        size_t k = std::min(n - done, CAP - g_len);
        if (!g_len) first_bytes();
        if (int e = copy(g_buf + g_len, done, k)) return e;
        g_len += k;
        done += k;
    }
    if (g_direct && drain()) return g_err;
    return (int64_t)n;
}

// The lock for one call; on leaving, the timer's write if it went off meanwhile.
struct Hold {
    Hold() { lock(); }
    ~Hold() {
        unlock();
        while (g_due) {
            lock();
            write_if_due();
            unlock();
        }
    }
};

// The result of an output call, noting that an error reached the program.
int64_t told(int64_t r) {
    if (r < 0 && r == g_err) g_told = true;
    return r;
}

int64_t put_direct(const char* p, size_t n) {
    for (size_t done = 0; done < n;) {
        ssize_t k = write(1, p + done, n - done);
        if (k < 0 && errno == EINTR) continue;
        if (full(k, errno)) {
            wait_writable(1);
            continue;
        }
        if (k < 0 && errno == EFAULT) return -EFAULT;
        if (k <= 0) return g_err = k < 0 ? -errno : -EIO;
        done += (size_t)k;
    }
    return (int64_t)n;
}

// With the lock held: n bytes of the program's memory at p into the buffer,
// or straight out when the buffer is empty and the piece large. False when an
// earlier write error was already told: the run ends.
bool put_guest_locked(const char* p, size_t n, int64_t* r) {
    if (!g_err && !g_len && n >= DIRECT) *r = told(put_direct(p, n));  // straight from the program's memory
    else if (!g_err) *r = told(append(n, [p](char* dst, size_t at, size_t k) { return guest_read(dst, p + at, k); }));
    else if (!g_told) *r = told(g_err);
    else return false;
    return true;
}

}  // namespace

ssize_t write_waiting(int fd, const void* p, size_t n) {
    for (;;) {
        ssize_t k = write(fd, p, n);
        if (!full(k, errno)) return k;
        wait_writable(fd);
    }
}

void out_init() {
    g_direct = isatty(1);
    struct sigaction sa = {};
    sa.sa_handler = on_timer;
    sa.sa_flags = SA_RESTART | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    sigaction(TIMER_SIGNAL, &sa, nullptr);
    pthread_atfork(before_fork, parent_after_fork, child_after_fork);
}

// A program that was given a write error and writes on ignores it: the run
// ends, the lost output reported.
int64_t out_put(const char* s, size_t n) {
    {
        Hold h;
        if (!g_err) return told(append(n, [s](char* dst, size_t at, size_t k) { return memcpy(dst, s + at, k), 0; }));
        if (!g_told) return told(g_err);
    }
    end_process(1);
}

int64_t out_put_guest(const char* p, size_t n) {
    {
        Hold h;
        int64_t r;
        if (put_guest_locked(p, n, &r)) return r;
    }
    end_process(1);
}

// The usual piece, a short text with room for it in the buffer, is measured
// and copied in one checked step under one hold of the lock; any other goes
// the way of out_put_guest once measured.
int64_t out_put_guest_text(const char* p, size_t max) {
    if (!p) return -EFAULT;
    {
        Hold h;
        size_t len = 0, at = g_len;
        bool copied = false;
        int e = guest_access([&] {
            len = strnlen(p, max + 1);
            if (len > max) return -E2BIG;
            copied = !g_err && len <= CAP - at && (at || len < DIRECT);
            if (copied) memcpy(g_buf + at, p, len);
            return 0;
        });
        if (e) return e;
        if (copied) {
            if (!at && len) first_bytes();
            g_len += len;
            if (g_direct && drain()) return told(g_err);
            return (int64_t)len;
        }
        int64_t r;
        if (put_guest_locked(p, len, &r)) return r;
    }
    end_process(1);
}

int out_flush() {
    Hold h;
    disarm();
    return drain();
}

int out_error() {
    Hold h;
    return g_err;
}

void out_flush_final() {
    if (t_holding) {  // a handler on the holder: the holder does not go on
        drain();
        return;
    }
    timespec wait;
    clock_gettime(CLOCK_REALTIME, &wait);
    wait.tv_sec += 1;  // a holder stuck in a write to a full pipe must not hang the end
    bool held = pthread_mutex_timedlock(&g_lock, &wait) == 0;
    drain();
    if (held) pthread_mutex_unlock(&g_lock);
}
