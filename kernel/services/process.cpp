// Process services: the console start's fork, the shell's stand-in and the
// readiness poll, exec and start of other images, exit, the run's task list
// and kill, system information (version, processor, memory, user, time),
// sleep, messages and memory mapping.
#include "core/confine.h"
#include "core/dispatch.h"
#include "core/faults.h"
#include "core/gate.h"
#include "core/guestmap.h"
#include "core/guestmem.h"
#include "core/image.h"
#include "core/lifetime.h"
#include "core/options.h"
#include "core/service.h"
#include "core/trace.h"
#include "host/message.h"
#include "host/output.h"
#include "services/process.h"
#include "host/root.h"
#include "runner/runner.h"
#include "window/hooks.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <sysno.h>
#include <termcalls.h>

namespace {

// Shared between the two processes of the console start: set by the shell's
// stand-in once it has taken the terminal, read by the waiting process's poll.
volatile int* g_released;
std::atomic<pid_t> g_last_child{0};  // the latest fork's child, 0: none (fork may come from any thread)
// This norvane-run's first process: the run is it and its descendants.
pid_t g_top;
// Processes started by 7439/7450, still running as far as is known. Locked: a
// window's message processor may call from another thread.
std::set<pid_t> g_started;
std::mutex g_started_lock;
// Held across each fork of a service: a start's pipe for its exec's result
// must not reach another child (whose copy would keep the pipe open).
std::mutex g_fork_lock;

// Texts that 7391 and 7434 write, and argument limits of 7390/7450.
constexpr size_t INFO_MAX = 128;   // bytes with the terminating zero
constexpr size_t ARGS_MAX = 4096;  // strings in a vector
constexpr size_t ARG_MAX_LEN = 128 * 1024;
// Bytes of pointers and texts that the host's exec allows on the new stack
// (as Linux counts them): a quarter of the stack cap, at most 6 MiB, at
// least 128 KiB. Our own options and environment take their part of it.
uint64_t exec_room() {
    struct rlimit rl;
    uint64_t stack = getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY ? rl.rlim_cur : UINT64_MAX;
    uint64_t room = std::max<uint64_t>(std::min<uint64_t>(stack / 4, 6 << 20), 128 << 10);
    uint64_t own = 4096;  // the options added per image: descriptors' names, --argv0, --screenshot's name
    for (const std::vector<std::string>& v : {confine_exec_options(), host_environment()})
        for (const std::string& t : v) own += t.size() + 1 + sizeof(char*);
    return room > own ? room - own : 0;
}

// The caller polls again at once on 0: each poll waits up to 100 ms for the
// release instead of spinning. A process whose host ended before releasing it
// is ended with it (see lifetime.h).
Value sys_waitready() {
    if (*g_released) return 1;
    struct timespec wait = {0, 100 * 1000000L};
    syscall(SYS_futex, (int*)g_released, FUTEX_WAIT, 0, &wait, nullptr, 0);
    return *g_released ? 1 : 0;
}

Errno sys_fork() {
    out_flush();
    std::unique_lock<std::mutex> hold(g_fork_lock);
    pid_t pid = fork();
    if (pid < 0) return -errno;
    if (pid > 0) g_last_child = pid;
    if (pid == 0) trace_process(g_image.path);
    return pid;
}

// The terminal's stand-in: releases the program's other process, waits for
// it and ends with its exit status.
[[noreturn]] void terminal_host() {
    prctl(PR_SET_NAME, "shell.elf");
    // The one child whose status matters is kept for waitpid when it ends;
    // it cannot end before the release (short of being killed).
    struct sigaction keep = {};
    keep.sa_handler = SIG_DFL;
    sigaction(SIGCHLD, &keep, nullptr);
    *g_released = 1;
    syscall(SYS_futex, (int*)g_released, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
    // The first process of a PID namespace collects the run's orphans too.
    int status = 0;
    for (;;) {
        pid_t r = waitpid(-1, &status, 0);
        if (r == g_last_child || (r < 0 && errno != EINTR)) break;
    }
    trace_noreturn();
    end_process(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// The program's null-terminated vector of texts (null: none): 0 or -errno.
// Without out, only checks it and adds to *bytes the room its texts and
// pointers take on an exec's stack.
int guest_strings(const char* const* v, std::vector<std::string>* out, uint64_t* bytes = nullptr) {
    if (out) out->clear();
    for (size_t i = 0; v; i++) {
        const char* p;
        if (guest_read(&p, v + i, sizeof p)) return -EFAULT;
        if (!p) break;
        if (i == ARGS_MAX) return -E2BIG;
        size_t len;
        if (!out) {
            if (int e = guest_strlen(p, ARG_MAX_LEN, &len)) return e;
            if (bytes) *bytes += len + 1 + sizeof p;
            continue;
        }
        std::string s;
        if (int e = guest_text(p, &s, ARG_MAX_LEN)) return e;
        out->push_back(s);
    }
    return 0;
}

// Whether the program's text at p is s.
bool guest_text_is(const char* p, const char* s) {
    return p && guest_access([=] { return strcmp(p, s) == 0 ? 1 : 0; }) == 1;
}

// execve from a service: the service runs in the SIGSYS handler, and the
// blocked SIGSYS would pass to the new image, whose first trapped call would
// then kill it.
int exec_unblocked(const char* path, char* const* argv, char* const* envp) {
    sigset_t none;
    sigemptyset(&none);
    sigset_t old;
    sigprocmask(SIG_SETMASK, &none, &old);
    execve(path, argv, envp);
    int e = errno;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return -e;
}

std::vector<char*> pointers(std::vector<std::string>& v) {
    std::vector<char*> p;
    for (auto& s : v) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// An image inside the root, opened for the next norvane-run: a readable
// regular file that starts as an ELF file does. A descriptor or -errno.
int open_image(const char* path) {
    int fd = root_open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return fd;
    struct stat st;
    char magic[4] = {};
    int e = fstat(fd, &st) != 0    ? errno
            : S_ISDIR(st.st_mode)  ? EISDIR
            : !S_ISREG(st.st_mode) ? EACCES
            : pread(fd, magic, 4, 0) != 4 || memcmp(magic,
                                                    "\x7f"
                                                    "ELF",
                                                    4)
                ? ENOEXEC
                : 0;
    if (e) {
        close(fd);
        return -e;
    }
    return fd;
}

// norvane-run's command line for another image: the same options, the
// program's environment and the image by descriptors (which the new
// norvane-run inherits), then the program's arguments after argv[0], which
// names the program.
std::vector<std::string> image_command(int fd, int env_fd, const std::vector<std::string>& argv) {
    std::vector<std::string> args = confine_exec_options();
    args.push_back("--env-fd");
    args.push_back(std::to_string(env_fd));
    // The program sees its own name, not the descriptor's path.
    args.push_back("--argv0");
    args.push_back(argv[0]);
    args.push_back("/proc/self/fd/" + std::to_string(fd));
    if (argv.size() > 1) args.insert(args.end(), argv.begin() + 1, argv.end());
    return args;
}

// Runs another image in place of this one: norvane-run again, same options,
// with the image opened inside the root folder.
// The program's environment goes to the program only: the new norvane-run
// starts with a fixed environment of its own.
int64_t exec_image(const char* path, std::vector<std::string>& argv, std::vector<std::string>& env) {
    int fd = open_image(path);
    if (fd < 0) return fd;
    int env_fd = environment_fd(env);
    if (env_fd < 0) {
        close(fd);
        return env_fd;
    }
    if (argv.empty()) argv.push_back(path);
    std::vector<std::string> args = image_command(fd, env_fd, argv), host = host_environment();
    std::string tmp = root_tmp_handover();  // the same process goes on: its /tmp with it
    if (!tmp.empty()) host.push_back(tmp);
    std::vector<char*> av = pointers(args), ev = pointers(host);
    fcntl(fd, F_SETFD, 0);
    trace_noreturn();
    out_flush();
    int e = exec_unblocked("/proc/self/exe", av.data(), ev.data());
    root_tmp_keep();
    close(fd);
    close(env_fd);
    return e;
}

Errno sys_execve(GuestStr path_arg, GuestStrv argv_arg, GuestStrv env_arg) {
    const char* path = path_arg.p;
    // Checked in place first: the console start's hand-over, in the process
    // that has just forked, then copies nothing to the heap (each page it
    // writes is a copy-on-write fault).
    size_t len;
    uint64_t bytes = 0;
    if (int e = guest_strings(argv_arg.p, nullptr, &bytes)) return e;
    if (int e = guest_strings(env_arg.p, nullptr, &bytes)) return e;
    if (int e = guest_strlen(path, PATH_MAX, &len)) return e;
    const char* arg0 = nullptr;
    if (guest_text_is(path, NAPI_SHELL_PATH) && argv_arg.p && guest_read(&arg0, argv_arg.p, sizeof arg0) == 0 &&
        guest_text_is(arg0, NAPI_TERMINAL_MODE_ARG)) {
        if (g_last_child <= 0) return -ECHILD;  // no process to host: the caller runs on
        terminal_host();
    }
    if (bytes > exec_room()) return -E2BIG;  // before anything is copied
    std::vector<std::string> argv, env;
    if (int e = guest_strings(argv_arg.p, &argv)) return e;
    if (int e = guest_strings(env_arg.p, &env)) return e;
    return exec_image(path, argv, env);
}

// 7450 and 7439: another image of the root folder as a new process of this
// run (norvane-run again, same options, this program's environment). The
// result is its process id.
// A started image's windows go to --screenshot under names of their own,
// FILE-runPID.png, not over its starter's FILE.png.
void own_screenshots(std::vector<std::string>& args) {
    for (size_t i = 0; i + 1 < args.size() && args[i] != "--env-fd"; i++) {  // the options end there
        if (args[i] != "--screenshot") continue;
        std::string& f = args[i + 1];
        size_t dot = f.size() >= 4 ? f.size() - 4 : f.size();
        f.insert(dot, "-run" + std::to_string(getpid()));
        return;
    }
}

// The new process's id once its exec has succeeded; an exec that fails is the
// caller's error (its errno comes back through a pipe that a successful exec
// closes), and so are arguments that would not fit, found before they are copied.
int64_t start_image(const char* path, const char* const* guest_argv) {
    std::vector<std::string> argv;
    uint64_t bytes = 0;
    if (int e = guest_strings(guest_argv, nullptr, &bytes)) return e;
    for (const std::string& t : current_program_environment()) bytes += t.size() + 1 + sizeof(char*);
    if (bytes > exec_room()) return -E2BIG;
    if (int e = guest_strings(guest_argv, &argv)) return e;
    int fd = open_image(path);
    if (fd < 0) return fd;
    int env_fd = environment_fd(current_program_environment());
    if (env_fd < 0) {
        close(fd);
        return env_fd;
    }
    if (argv.empty()) argv.push_back(path);
    std::vector<std::string> args = image_command(fd, env_fd, argv), host = host_environment();
    std::string tmp = root_tmp_entry();  // the run's /tmp for the new process too
    if (!tmp.empty()) host.push_back(tmp);
    std::vector<char*> ev = pointers(host);
    int result[2];
    if (pipe2(result, O_CLOEXEC) != 0) {
        int e = errno;
        close(fd);
        close(env_fd);
        return -e;
    }
    out_flush();
    std::unique_lock<std::mutex> hold(g_fork_lock);
    pid_t pid = fork();
    if (pid == 0) {
        own_screenshots(args);
        std::vector<char*> av = pointers(args);
        fcntl(fd, F_SETFD, 0);
        root_tmp_pass();
        int e = -exec_unblocked("/proc/self/exe", av.data(), ev.data());
        (void)!write(result[1], &e, sizeof e);
        _exit(127);
    }
    int e = errno;
    close(result[1]);
    hold.unlock();
    close(fd);
    close(env_fd);
    if (pid < 0) {
        close(result[0]);
        return -e;
    }
    int failed = 0;
    ssize_t k;
    while ((k = read(result[0], &failed, sizeof failed)) < 0 && errno == EINTR) {}
    close(result[0]);
    if (k == (ssize_t)sizeof failed) return -failed;  // the child has ended; it is collected by the host
    std::lock_guard<std::mutex> started(g_started_lock);
    g_started.insert(pid);
    return pid;
}

Errno sys_runargs(GuestStr path, GuestStrv argv) { return start_image(path.p, argv.p); }
Errno sys_run(GuestStr path) { return start_image(path.p, nullptr); }

// Forgets started processes that have ended (the host collects them).
void reap_started() {
    std::lock_guard<std::mutex> hold(g_started_lock);
    for (auto it = g_started.begin(); it != g_started.end();)
        it = waitpid(*it, nullptr, WNOHANG) != 0 ? g_started.erase(it) : std::next(it);
}

// --- the run's tasks ------------------------------------------------------

struct Proc {
    pid_t pid, ppid;
    char state;
    std::string name;
    uint64_t threads, rss_pages, cpu;
    uint64_t start;  // clock ticks after boot: with pid, names one process for good
};

// One process from /proc/<pid>/stat; false once it has gone.
bool read_proc(pid_t pid, Proc* p) {
    char path[64], buf[1024];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return false;
    buf[n] = 0;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    char* open_paren = strchr(buf, '(');
    char* close_paren = strrchr(buf, ')');
    if (!open_paren || !close_paren || close_paren < open_paren) return false;
    p->pid = pid;
    p->name.assign(open_paren + 1, close_paren);
    std::vector<unsigned long long> f(40, 0);  // f[k]: field k + 3 of stat
    char* s = close_paren + 2;
    p->state = *s;
    s++;
    for (size_t k = 1; k < f.size() && *s; k++) f[k] = strtoull(s, &s, 10);
    p->ppid = (pid_t)f[1];
    p->threads = f[17];
    p->rss_pages = f[21];
    p->cpu = f[36];
    p->start = f[19];
    return true;
}

// The processes of this run: g_top and its descendants, by process id.
std::vector<Proc> run_tasks() {
    reap_started();
    std::map<pid_t, Proc> all;
    if (DIR* d = opendir("/proc")) {
        while (struct dirent* e = readdir(d)) {
            char* end;
            long pid = strtol(e->d_name, &end, 10);
            Proc p;
            if (*end == 0 && pid > 0 && read_proc((pid_t)pid, &p)) all[p.pid] = p;
        }
        closedir(d);
    }
    std::vector<Proc> out;
    for (auto& [pid, p] : all) {
        pid_t at = pid;
        for (int depth = 0; at > 0 && at != g_top && depth < 4096; depth++) {
            auto up = all.find(at);
            at = up == all.end() ? 0 : up->second.ppid;
        }
        // An orphan that has ended waits for the run's first process to
        // collect it (as the host's init would): not a task of the run.
        bool orphan_ended = (p.state == 'Z' || p.state == 'X') && p.ppid == 1 && pid != g_top;
        if (at == g_top && !orphan_ended) out.push_back(p);
    }
    return out;
}

// NapiTaskInfo status codes.
UINT32 status_code(char state) {
    switch (state) {
    case 'R': return 0;  // running
    case 'S': return 1;  // sleeping
    case 'D': return 2;  // waiting for a device
    case 'T':
    case 't': return 3;  // stopped
    case 'Z':
    case 'X': return 4;  // ended, not yet collected
    default: return 5;
    }
}

// 7448: up to max_count records; the result is the number of tasks.
Errno sys_gettasklist(GuestPtr<NapiTaskInfo> list, uint64_t max_count) {
    errno = 0;
    std::vector<Proc> tasks = run_tasks();
    // The caller itself is always one: none seen means /proc could not be
    // read (no memory left for it), never an empty run.
    if (tasks.empty()) return -(errno ? errno : ENOMEM);
    uint64_t n = std::min<uint64_t>(max_count, tasks.size());
    std::vector<NapiTaskInfo> out(n);
    memset(out.data(), 0, n * sizeof(NapiTaskInfo));
    uint64_t page = (uint64_t)sysconf(_SC_PAGESIZE);
    for (uint64_t i = 0; i < n; i++) {
        const Proc& p = tasks[i];
        NapiTaskInfo& t = out[i];
        t.pid = (UINT64)p.pid;
        t.ppid = (UINT64)p.ppid;
        t.tid = (UINT64)p.pid;
        t.cpu_id = p.cpu;
        t.task_level = 3;  // applications only
        t.thread_count = p.threads;
        t.memory_bytes = p.rss_pages * page;
        t.process_status = t.thread_status = status_code(p.state);
        snprintf(t.process_name, sizeof t.process_name, "%s", p.name.c_str());
        snprintf(t.thread_name, sizeof t.thread_name, "%s", p.name.c_str());
    }
    if (guest_write(list.p, out.data(), n * sizeof(NapiTaskInfo))) return -EFAULT;
    return (int64_t)tasks.size();
}

// Kills the process that the listing saw as pid, not one that took its number
// since: the pidfd holds on to one process, its start time says which.
// Returns the pidfd of the process killed (readable once it has ended), or -1.
int kill_same(pid_t pid, const std::vector<Proc>& seen) {
    auto was = std::find_if(seen.begin(), seen.end(), [&](const Proc& p) { return p.pid == pid; });
    int fd = (int)syscall(SYS_pidfd_open, pid, 0);
    if (fd < 0) return -1;
    Proc now;
    if (was != seen.end() && read_proc(pid, &now) && now.start == was->start &&
        syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0) == 0)
        return fd;
    close(fd);
    return -1;
}

// 7449: a process of this run and every process below it; no other process
// of the machine. 0, -ESRCH (none such), -EPERM (not of this run).
Errno sys_killprocess(uint64_t id) {
    if (id == 0 || id > (uint64_t)INT_MAX) return -ESRCH;  // never a process group
    pid_t pid = (pid_t)id;
    std::vector<Proc> tasks = run_tasks();
    std::set<pid_t> doomed = {pid};
    if (std::none_of(tasks.begin(), tasks.end(), [&](const Proc& p) { return p.pid == pid; }))
        return kill(pid, 0) == 0 || errno == EPERM ? -EPERM : -ESRCH;
    for (bool grew = true; grew;) {
        grew = false;
        for (const Proc& p : tasks)
            if (doomed.count(p.ppid) && doomed.insert(p.pid).second) grew = true;
    }
    bool self = doomed.erase(getpid());  // this process last
    std::vector<pollfd> ending;
    for (pid_t p : doomed)
        if (int fd = kill_same(p, tasks); fd >= 0) ending.push_back({fd, POLLIN, 0});
    // Gone from the task list when this returns: each has ended (an orphan
    // among them, whose parent was killed first, waits for the run's first
    // process to collect it, and is no task then).
    for (pollfd& e : ending) {
        while (poll(&e, 1, 1000) < 0 && errno == EINTR) {
        }
        close(e.fd);
    }
    for (pid_t p : doomed) {
        std::unique_lock<std::mutex> hold(g_started_lock);
        if (g_started.erase(p)) {
            hold.unlock();
            waitpid(p, nullptr, 0);
        }
    }
    if (self) {
        trace_noreturn();
        out_flush();
        kill(getpid(), SIGKILL);
        _exit(128 + SIGKILL);  // the first process of a PID namespace does not get its own SIGKILL
    }
    return 0;
}

// --- system information ---------------------------------------------------

// Text into the caller's buffer of INFO_MAX bytes, cut there.
int64_t put_info(GuestPtr<char> dst, const std::string& text) {
    std::string t = text.substr(0, INFO_MAX - 1);
    return guest_write(dst.p, t.c_str(), t.size() + 1) ? -EFAULT : (int64_t)t.size();
}

Errno sys_getsystemversion(GuestPtr<char> buf) {
    struct utsname u;
    uname(&u);
    return put_info(buf, std::string("Norvane (norvane-run on ") + u.sysname + " " + u.release + " " + u.machine + ")");
}


Errno sys_getcpumodel(GuestPtr<char> buf) {
    std::string model = cpu_model();
    if (model.empty()) {
        struct utsname u;
        uname(&u);
        model = u.machine;
    }
    return put_info(buf, model);
}

// Milliseconds since 1970-01-01 00:00 UTC.
Value sys_gettime() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// The local time, fields as in struct tm (years since 1900, months 0-11).
Errno sys_gettimex(GuestPtr<TimeType> out) {
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    TimeType t = {tm.tm_sec,  tm.tm_min,  tm.tm_hour, tm.tm_mday, tm.tm_mon,
                  tm.tm_year, tm.tm_wday, tm.tm_yday, tm.tm_isdst};
    return guest_write(out.p, &t, sizeof t) ? -EFAULT : 0;
}

// Reads the time zone again (TZ, /etc/localtime) for later local times.
Errno sys_flushtime() {
    tzset();
    return 0;
}

Errno sys_getcurrentuser(GuestPtr<UserInfo> out) {
    UserInfo u;
    memset(&u, 0, sizeof u);
    uid_t uid = geteuid();
    if (!user_name(uid, u.name, sizeof u.name)) snprintf(u.name, sizeof u.name, "%u", (unsigned)uid);
    u.user_type = uid == 0 ? NUT_Root : NUT_Custom;
    return guest_write(out.p, &u, sizeof u) ? -EFAULT : 0;
}

// Bytes of physical memory.
Value sys_getmemorysize() { return (int64_t)sysconf(_SC_PHYS_PAGES) * (int64_t)sysconf(_SC_PAGESIZE); }

// 7990: 1 when the gate was patched into a direct call, 0 when every call
// goes through the trap.
Value sys_gatemode() { return gate_patched() ? 1 : 0; }

// --- messages, sleep, memory ------------------------------------------------

// The program's text for a message, cut after 4 KiB.
std::string message_text(GuestStr p) {
    std::string s;
    int e = guest_text(p.p, &s, 4096);
    if (e == -EFAULT) return "(unreadable text)";
    return e ? s + "..." : s;
}

// 7428: the program declares itself broken: one message, exit status 134.
Value sys_broken(GuestStr text) {
    out_flush();  // the program's output before the message
    say("%s: broken: %s", g_image.path, message_text(text).c_str());
    trace_noreturn();
    end_process(134);
}

// 7429: "title: text" on standard error.
Errno sys_sendappmessage(GuestStr title, GuestStr text) {
    std::string m = message_text(title) + ": " + message_text(text) + "\n";
    out_flush();
    return write_waiting(2, m.data(), m.size()) < 0 ? -errno : 0;
}

Errno sys_sleep(uint64_t ms) {
    struct timespec left = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000};
    out_flush();  // what the program wrote shows while it waits
    sleep_begin(ms);
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
    sleep_end();
    return 0;
}

// 7443: size bytes of fresh zeroed read-write memory, at ptr when it is not 0
// (page-aligned, over no existing mapping), else where the system places it.
// The flags are reserved. The result is the address, or 0.
Value sys_mapmemory(Bits at, uint64_t size, Bits flags) {
    uint64_t ptr = at.v;
    if (size == 0 || (ptr & 4095)) return 0;
    int fixed = ptr ? MAP_FIXED_NOREPLACE : 0;
    void* p = mmap((void*)ptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | fixed, -1, 0);
    if (p == MAP_FAILED || (ptr && p != (void*)ptr)) {  // older kernels take the address as a hint
        if (p != MAP_FAILED) munmap(p, size);
        return 0;
    }
    if (guest_map_add((uint64_t)p, size)) return (int64_t)p;
    munmap(p, size);
    return 0;
}

Value sys_exit(int status) {
    run_exit_hooks();
    trace_noreturn();
    end_process(status);
}

// The program's signal to itself (the standard C library's raise, so abort):
// ends it as that signal would, reported as a crash when it is one. The
// library makes the call by the trap, so that its registers give the chain.
Errno sys_raise(Signal sig) {
    if (sig.v == 0 || sig.v >= NSIG) return -EINVAL;
    run_exit_hooks();
    trace_noreturn();
    end_by_signal((int)sig.v, current_regs(), current_caller());
}

const Service rows[] = {
    SERVICE(SYS_WAITREADY, "waitready", sys_waitready),
    SERVICE(SYS_FORK, "fork", sys_fork),
    SERVICE(SYS_EXECVE, "execve", sys_execve),
    SERVICE(SYS_EXIT, "exit", sys_exit),
    SERVICE(SYS_RAISE, "raise", sys_raise),
    SERVICE(SYS_RUNARGS, "runargs", sys_runargs),
    SERVICE(SYS_RUN, "run", sys_run),
    SERVICE(SYS_KILLPROCESS, "killprocess", sys_killprocess),
    SERVICE(SYS_GETTASKLIST, "gettasklist", sys_gettasklist),
    SERVICE(SYS_GETSYSTEMVERSION, "getsystemversion", sys_getsystemversion),
    SERVICE(SYS_GETCPUMODEL, "getcpumodel", sys_getcpumodel),
    SERVICE(SYS_GETTIME, "gettime", sys_gettime),
    SERVICE(SYS_GETTIMEX, "gettimex", sys_gettimex),
    SERVICE(SYS_FLUSHTIME, "flushtime", sys_flushtime),
    SERVICE(SYS_GETCURRENTUSER, "getcurrentuser", sys_getcurrentuser),
    SERVICE(SYS_GETMEMORYSIZE, "getmemorysize", sys_getmemorysize),
    SERVICE(SYS_BROKEN, "broken", sys_broken),
    SERVICE(SYS_SENDAPPMESSAGE, "sendappmessage", sys_sendappmessage),
    SERVICE(SYS_SLEEP, "sleep", sys_sleep),
    SERVICE(SYS_MAPMEMORY, "mapmemory", sys_mapmemory),
    SERVICE(SYS_GATEMODE, "gatemode", sys_gatemode),
};

}  // namespace

const std::string& cpu_model() {
    static std::string model = [] {
        std::string m;
        if (FILE* f = fopen("/proc/cpuinfo", "re")) {
            char line[512];
            while (m.empty() && fgets(line, sizeof line, f)) {
                char* colon = strchr(line, ':');
                if (strncmp(line, "model name", 10) || !colon) continue;
                m = colon + 1;
                m.erase(0, m.find_first_not_of(" \t"));
                m.erase(m.find_last_not_of(" \t\n") + 1);
            }
            fclose(f);
        }
        return m;
    }();
    return model;
}

SERVICE_FAMILY(process_family, "process", rows);

void process_init() {
    void* p = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) die("cannot allocate shared memory");
    g_released = (volatile int*)p;
    g_top = getpid();
    // Children are collected by the host as they end: none stays behind as a
    // zombie counted against --procs. The terminal's stand-in keeps its one
    // child's status (terminal_host).
    struct sigaction collect = {};
    collect.sa_handler = SIG_DFL;
    collect.sa_flags = SA_NOCLDWAIT;
    sigaction(SIGCHLD, &collect, nullptr);
    // Named after its image, in the task list as in ps: an image given by
    // descriptor (another image started by the program) by its file's name.
    std::string path = g_image.path;
    char host[PATH_MAX];
    ssize_t n = path.rfind("/proc/self/fd/", 0) == 0 ? readlink(path.c_str(), host, sizeof host - 1) : -1;
    if (n > 0) path.assign(host, (size_t)n);
    prctl(PR_SET_NAME, path.substr(path.find_last_of('/') + 1).substr(0, 15).c_str());
}
