// The end of a process of the run: see lifetime.h.
#include "core/lifetime.h"
#include "core/options.h"

#include "core/broker.h"
#include "host/message.h"
#include "host/root.h"

#include "core/image.h"
#include "host/input.h"
#include "host/output.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// What this process found on its standard descriptors when it started.
struct StdState {
    bool tty = false;
    termios tio;
    winsize ws;
    bool have_ws = false;
    int flags[3] = {-1, -1, -1};
};
StdState g_std;
volatile sig_atomic_t g_std_changed;
// The ending signal being handled: the process ends by it, whatever else is
// ending at the same time (the terminal's stand-in seeing its child end).
std::atomic<int> g_ending_signal;
pid_t g_parent;  // set just before fork: the child checks it still has it
std::atomic<int> g_held_steps;  // steps under way that the ending waits for (EndingHeld)

void save_std() {
    for (int fd = 0; fd < 3; fd++) g_std.flags[fd] = fcntl(fd, F_GETFL);
    g_std.tty = tcgetattr(0, &g_std.tio) == 0;
    g_std.have_ws = g_std.tty && ioctl(0, TIOCGWINSZ, &g_std.ws) == 0;
}

// Async-signal-safe. Only what differs is set again: a run in the background
// must not be stopped by writing unchanged settings to its terminal.
void restore_std() {
    input_give_back_final();  // the next reader gets the bytes after the last line taken
    for (int fd = 0; fd < 3; fd++) {
        int now = fcntl(fd, F_GETFL);
        if (g_std.flags[fd] >= 0 && now >= 0 && now != g_std.flags[fd]) fcntl(fd, F_SETFL, g_std.flags[fd]);
    }
    // Under a supervisor the mode is set back with SIGTTOU held off: a
    // program may have taken the terminal, and from the background the
    // change would stop the whole job (the supervisor too), while the first
    // process of a PID namespace, which no such signal stops, would retry it
    // for ever.
    termios now;
    if (g_std.tty && tcgetattr(0, &now) == 0 && memcmp(&now, &g_std.tio, sizeof now) != 0) {
        sigset_t tt, old;
        sigemptyset(&tt);
        sigaddset(&tt, SIGTTOU);
        if (g_opt.supervised) pthread_sigmask(SIG_BLOCK, &tt, &old);
        tcsetattr(0, TCSANOW, &g_std.tio);
        if (g_opt.supervised) pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    winsize ws;
    if (g_std_changed && g_std.have_ws && ioctl(0, TIOCGWINSZ, &ws) == 0 && memcmp(&ws, &g_std.ws, sizeof ws) != 0)
        ioctl(0, TIOCSWINSZ, &g_std.ws);
}

// The direct children of this process, from /proc (every thread's list).
// Async-signal-safe; at most max. Not inlined: its 8 KiB of buffers stay off
// the stack of a process that has no children (a new page of stack to fault in).
__attribute__((noinline)) int children(pid_t* out, int max) {
    int n = 0;
    int dir = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return 0;
    char ents[4096];
    long got;
    while (n < max && (got = syscall(SYS_getdents64, dir, ents, sizeof ents)) > 0) {
        for (long at = 0; at < got && n < max;) {
            struct Ent {
                unsigned long ino;
                long off;
                unsigned short len;
                unsigned char type;
                char name[];
            };
            Ent* e = (Ent*)(ents + at);
            at += e->len;
            if (e->name[0] < '0' || e->name[0] > '9') continue;
            char path[64];
            snprintf(path, sizeof path, "%s/children", e->name);
            int fd = openat(dir, path, O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            char text[4096];
            ssize_t k = read(fd, text, sizeof text - 1);
            close(fd);
            if (k <= 0) continue;
            text[k] = 0;
            for (char* p = text; *p && n < max;) {
                long pid = strtol(p, &p, 10);
                if (pid > 0) out[n++] = (pid_t)pid;
                while (*p == ' ' || *p == '\n') p++;
            }
        }
    }
    close(dir);
    return n;
}

// Whether this process has a child, ended or not (one call; the list of
// children is read from /proc only when there is one).
bool has_children() {
    siginfo_t si;
    return waitid(P_ALL, 0, &si, WEXITED | WSTOPPED | WCONTINUED | WNOHANG | WNOWAIT | __WALL) == 0 || errno != ECHILD;
}

// Asks every child to end (each writes its output and ends its own children),
// waits for them a little, then ends the rest.
void end_children(bool wait) {
    if (!has_children()) return;
    pid_t kids[256];
    int n = children(kids, 256);
    for (int i = 0; i < n; i++) {
        kill(kids[i], SIGTERM);
        kill(kids[i], SIGCONT);  // a stopped process writes out its output and ends too
    }
    if (!wait) return;
    for (int round = 0; round < 200; round++) {  // up to 2 s
        bool left = false;
        for (int i = 0; i < n; i++) {
            if (kids[i] <= 0) continue;
            pid_t r = waitpid(kids[i], nullptr, WNOHANG);
            if (r == kids[i] || (r < 0 && errno == ECHILD)) kids[i] = 0;
            else left = true;
        }
        if (!left) return;
        struct timespec ten_ms = {0, 10 * 1000000L};
        nanosleep(&ten_ms, nullptr);
    }
    for (int i = 0; i < n; i++)
        if (kids[i] > 0) kill(kids[i], SIGKILL);
}

void report_lost_output(int* status) {
    int e = out_error();
    if (!e) return;
    say("%s: output lost: standard output: %s", g_image.path ? g_image.path : "program", strerror(-e));
    if (*status == 0) *status = 1;
}

constexpr int ENDING_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

// An ending signal, on whichever thread it lands (the others blocked meanwhile):
// the usual way out, then the process ends as if the signal had ended it. It
// never returns to the code it interrupted. A second ending signal on another
// thread waits for the first to end the process.
void on_ending_signal(int sig) {
    int none = 0;
    if (!g_ending_signal.compare_exchange_strong(none, sig))
        for (;;) pause();
    while (g_held_steps > 0) {  // a file write on another thread ends whole first
        struct timespec ms = {0, 1000000};
        nanosleep(&ms, nullptr);
    }
    out_flush_final();
    end_children(true);
    restore_std();
    signal(sig, SIG_DFL);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, sig);
    pthread_sigmask(SIG_UNBLOCK, &s, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void before_fork() { g_parent = getpid(); }
// SIGTTOU: a change of the terminal's settings (or output under TOSTOP) from
// a background job. The kernel stops the job's other processes by it (the
// supervisor among them: the shell shows the job stopped), but not the first
// process of a PID namespace, which would retry the change at once, for ever.
// That process waits here instead, as stopped, for the SIGCONT of `fg` or
// `bg`, and the change is made again (to the foreground, it is done).
void on_terminal_stop(int) {
    int e = errno;
    sigset_t wait;
    pthread_sigmask(SIG_SETMASK, nullptr, &wait);
    sigdelset(&wait, SIGCONT);  // blocked since the handler began: none is missed
    sigsuspend(&wait);
    errno = e;
}
void on_continue(int) {}
bool g_stops_itself;  // on_terminal_stop is SIGTTOU's handler

void stop_like_a_job() {
    struct sigaction old;
    sigset_t mask;
    if (getpid() != 1 || sigaction(SIGTTOU, nullptr, &old) != 0 || old.sa_handler == SIG_IGN ||
        pthread_sigmask(SIG_SETMASK, nullptr, &mask) != 0 || sigismember(&mask, SIGTTOU))
        return;  // stopped by the kernel, or let through (ignored or blocked) as for any process
    struct sigaction sa = {};
    sa.sa_handler = on_continue;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGCONT, &sa, nullptr);
    sa.sa_handler = on_terminal_stop;
    sigaddset(&sa.sa_mask, SIGCONT);
    sigaction(SIGTTOU, &sa, nullptr);
    g_stops_itself = true;
}

void child_after_fork() {
    if (g_stops_itself) {  // a process of its own: the kernel stops it
        signal(SIGTTOU, SIG_DFL);
        signal(SIGCONT, SIG_DFL);
    }
    broker_may_read();
    // Ends with its parent; a parent that ended before this line is caught by the check.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != g_parent) _exit(128 + SIGTERM);
}

}  // namespace

sigset_t g_ending_set;

void lifetime_init() {
    save_std();
    signal(SIGPIPE, SIG_IGN);  // a closed pipe is an error of the write, reported to the program
    sigemptyset(&g_ending_set);
    for (int sig : ENDING_SIGNALS) sigaddset(&g_ending_set, sig);
    struct sigaction sa = {};
    sa.sa_handler = on_ending_signal;
    sa.sa_flags = SA_RESTART | SA_ONSTACK;
    sa.sa_mask = g_ending_set;
    for (int sig : ENDING_SIGNALS) {
        // A hangup or interrupt ignored by whoever started the run (nohup, a
        // shell's background job) stays ignored. SIGTERM is always taken: it
        // is also how a process of the run ends with its parent.
        struct sigaction old;
        if (sig != SIGTERM && sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
    sigprocmask(SIG_UNBLOCK, &g_ending_set, nullptr);  // blocked by whoever started this run, they would never come
    stop_like_a_job();
    pthread_atfork(before_fork, nullptr, child_after_fork);
}

EndingHeld::EndingHeld() {
    pthread_sigmask(SIG_BLOCK, &g_ending_set, &old);
    g_held_steps++;
    if (g_ending_signal) {  // the end is under way on another thread: this step never starts
        g_held_steps--;
        for (;;) pause();
    }
}

EndingHeld::~EndingHeld() {
    g_held_steps--;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);  // a signal that came meanwhile ends the process now
}

// Another thread ending the process by a signal finishes first.
static void wait_for_signal_end() {
    while (g_ending_signal) pause();
}

void end_process(int status) {
    wait_for_signal_end();
    out_flush();
    report_lost_output(&status);
    end_children(true);
    restore_std();
    root_tmp_remove();
    _exit(status);
}

void end_process_now(int status) {
    wait_for_signal_end();
    out_flush_final();
    end_children(false);
    restore_std();
    root_tmp_remove();
    _exit(status);
}

void note_std_changed() { g_std_changed = 1; }
