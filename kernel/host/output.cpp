// The program's standard output: direct on a terminal, else one buffer written
// out by size, by event (see output.h) or by a thread after OUT_DELAY_MS.
#include "host/output.h"

#include "core/guestmem.h"
#include "core/lifetime.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr size_t CAP = 64 * 1024;
// Pieces at least this long go straight from the program's memory to the
// host when nothing waits before them (the host checks the address).
constexpr size_t DIRECT = CAP / 2;

char g_buf[CAP];
size_t g_len;
bool g_direct = true;  // a terminal: no buffering
int g_err;             // the first write error, -errno
bool g_told;           // ... and the program has been given it
timespec g_since;      // when the first byte now waiting came
bool g_flusher;        // the flusher thread runs in this process
bool g_flusher_idle;   // ... and waits for bytes, not for a due time
pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_wake;

int write_all(const char* s, size_t n) {
    while (n) {
        ssize_t k = write(1, s, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return k < 0 ? -errno : -EIO;
        s += k;
        n -= (size_t)k;
    }
    return 0;
}

// With the lock held: writes out the buffer. After an error output is dropped.
int drain() {
    if (g_len && !g_err) g_err = write_all(g_buf, g_len);
    g_len = 0;
    return g_err;
}

timespec due_of(timespec since) {
    since.tv_nsec += OUT_DELAY_MS * 1000000L;
    if (since.tv_nsec >= 1000000000L) since.tv_sec++, since.tv_nsec -= 1000000000L;
    return since;
}

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Sleeps until bytes wait, then until OUT_DELAY_MS after the first of them
// came, and writes them out. The due time is worked out again after every
// wake: a writer may have drained the buffer and started a new one meanwhile.
// Only an idle flusher (no bytes waiting) is woken by a writer.
void* flusher(void*) {
    pthread_mutex_lock(&g_lock);
    for (;;) {
        if (!g_len) {
            g_flusher_idle = true;
            pthread_cond_wait(&g_wake, &g_lock);
            continue;
        }
        g_flusher_idle = false;
        timespec due = due_of(g_since), now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (before(now, due)) {
            pthread_cond_timedwait(&g_wake, &g_lock, &due);
            continue;
        }
        drain();
    }
    return nullptr;
}

void init_wake() {
    pthread_condattr_t a;
    pthread_condattr_init(&a);
    pthread_condattr_setclock(&a, CLOCK_MONOTONIC);
    pthread_cond_init(&g_wake, &a);
    pthread_condattr_destroy(&a);
}

// With the lock held: bytes are about to land in an empty buffer.
void first_bytes() {
    clock_gettime(CLOCK_MONOTONIC, &g_since);
    if (!g_flusher) {
        pthread_t t;
        pthread_attr_t at;
        pthread_attr_init(&at);
        pthread_attr_setdetachstate(&at, PTHREAD_CREATE_DETACHED);
        pthread_attr_setstacksize(&at, 64 * 1024);
        g_flusher = pthread_create(&t, &at, flusher, nullptr) == 0;
        pthread_attr_destroy(&at);
        if (!g_flusher) g_direct = true;  // no thread: never hold output back
        return;
    }
    if (g_flusher_idle) {
        g_flusher_idle = false;
        pthread_cond_signal(&g_wake);
    }
}

// The lock is held across fork, so the child's buffer is whole; the child
// starts its own flusher when it first needs one.
void before_fork() { pthread_mutex_lock(&g_lock); }
void parent_after_fork() { pthread_mutex_unlock(&g_lock); }
void child_after_fork() {
    pthread_mutex_init(&g_lock, nullptr);
    init_wake();
    g_flusher = false;
    g_flusher_idle = false;
    g_len = 0;  // written by the parent before it forked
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

struct Hold {
    Hold() { pthread_mutex_lock(&g_lock); }
    ~Hold() { pthread_mutex_unlock(&g_lock); }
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

void out_init() {
    init_wake();
    g_direct = isatty(1);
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
    return drain();
}

int out_error() {
    Hold h;
    return g_err;
}

void out_flush_final() {
    timespec wait;
    clock_gettime(CLOCK_REALTIME, &wait);
    wait.tv_sec += 1;  // a holder stuck in a write to a full pipe must not hang the end
    bool held = pthread_mutex_timedlock(&g_lock, &wait) == 0;
    drain();
    if (held) pthread_mutex_unlock(&g_lock);
}
