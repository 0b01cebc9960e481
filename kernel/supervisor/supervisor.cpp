// The run's supervisor (see supervisor.h). In order:
//   1. before the split: the output files opened (no links followed) and a
//      pipe made for each, the run's cgroup made, a PID namespace asked for
//      (else this process becomes the subreaper of the run's orphans), the
//      terminal's state saved;
//   2. the split: one fork; the child joins the cgroup, keeps only its
//      standard descriptors and the pipes' writing ends, and goes on to its
//      confinement;
//   3. the supervisor: copies what the run writes into the pipes to the
//      files, watches the caps, and ends the run on the first process's end,
//      an ending signal or a cap;
//   4. the end: the run's first process asked to end (it writes out its
//      output and ends its processes), then after a bounded wait every
//      process of the run killed (the namespace, the cgroup, the process
//      tree), the files finished (a JSON trace closed), the terminal given
//      back, the cgroup removed; the exit status is the run's.
#include "supervisor/supervisor.h"

#include "core/options.h"
#include "host/folder.h"
#include "host/message.h"
#include "host/root.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// --- small helpers ------------------------------------------------------------

bool write_file(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    close(fd);
    return ok;
}

// A small file (/proc, cgroup files) into buf; its length, or -1.
ssize_t read_small(const char* path, char* buf, size_t cap) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    ssize_t n = read(fd, buf, cap - 1);
    close(fd);
    if (n < 0) return -1;
    buf[n] = 0;
    return n;
}

// The number after "key " in a cgroup file of "key value" lines, or 0.
uint64_t keyed(const char* path, const char* key) {
    char buf[4096];
    if (read_small(path, buf, sizeof buf) < 0) return 0;
    size_t k = strlen(key);
    for (char* line = buf; *line;) {
        if (!strncmp(line, key, k) && line[k] == ' ') return strtoull(line + k + 1, nullptr, 10);
        char* nl = strchr(line, '\n');
        if (!nl) break;
        line = nl + 1;
    }
    return 0;
}

uint64_t now_ns() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000000ULL + (uint64_t)ts.tv_nsec;
}

// Moves fd to 200 or above (clear of the program's numbers), not closed on
// exec: the run's later images get it by number.
int high_fd(int fd) {
    int high = fcntl(fd, F_DUPFD, 200);
    close(fd);
    return high;
}

std::string size_text(uint64_t bytes) {
    char b[32];
    if (bytes % (1ULL << 30) == 0) snprintf(b, sizeof b, "%luG", (unsigned long)(bytes >> 30));
    else if (bytes % (1ULL << 20) == 0) snprintf(b, sizeof b, "%luM", (unsigned long)(bytes >> 20));
    else snprintf(b, sizeof b, "%lu", (unsigned long)bytes);
    return b;
}

// --- outputs -------------------------------------------------------------------

// An output the run writes into a pipe and the supervisor into its file.
struct Output {
    const char* what = nullptr;  // "trace", "serial"
    const char* path = nullptr;
    int file = -1;               // the supervisor's
    int in = -1;                 // the pipe's reading end, the supervisor's
    bool failed = false;         // a write failed: told once, the rest dropped
    void copy();
};

void Output::copy() {
    char buf[65536];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0 || errno != EAGAIN) {
                close(in);
                in = -1;  // every process of the run has let go of it
            }
            return;
        }
        for (ssize_t at = 0; at < n && !failed;) {
            ssize_t k = write(file, buf + at, (size_t)(n - at));
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) {
                say("cannot write the %s file %s: %s; the rest of it is lost", what, path,
                    k < 0 ? strerror(errno) : "nothing written");
                failed = true;
            }
            at += k;
        }
    }
}

Output g_trace, g_serial;
bool g_json;            // the trace is a JSON array: the supervisor opens and closes it
int g_json_fd = -1;     // where the array is closed (the trace file, or standard error)
int g_shots = -1;       // the supervisor's end of the screenshot socket
std::vector<std::string> g_shot_names;  // screenshot files the run may ask for

// Makes the pipe of an output: the run's writing end to g_opt (returned), the
// reading end kept here.
int output_pipe(Output& o) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) die("cannot make the %s pipe: %s", o.what, strerror(errno));
    o.in = p[0];
    fcntl(o.in, F_SETFL, O_NONBLOCK);
    return high_fd(p[1]);
}

// A name the run may ask for: one of the names given (--screenshot, the
// events file's), or one made from them for a later window or image of the
// run: FILE-N.png, FILE-runPID.png, FILE-runPID-N.png.
bool allowed_name(const char* name) {
    for (const std::string& base : g_shot_names) {
        if (base == name) return true;
        if (base.size() < 5) continue;
        size_t stem = base.size() - 4;
        if (strncmp(name, base.c_str(), stem) != 0) continue;
        const char* p = name + stem;
        auto number = [&p]() {
            const char* from = p;
            while (*p >= '0' && *p <= '9') p++;
            return p > from;
        };
        bool any = false, ok = true;
        if (!strncmp(p, "-run", 4)) {
            p += 4;
            ok = number();
            any = true;
        }
        if (ok && *p == '-') {
            p++;
            ok = number();
            any = true;
        }
        if (ok && any && !strcmp(p, ".png")) return true;
    }
    return false;
}

// A screenshot the run sends: its name (one the supervisor accepts) and a
// memory file with its PNG bytes, written to the file here.
void take_screenshot() {
    char name[4096];
    union {
        char buf[CMSG_SPACE(sizeof(int))];
        cmsghdr align;
    } ctl;
    iovec iov = {name, sizeof name - 1};
    msghdr m = {};
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = ctl.buf;
    m.msg_controllen = sizeof ctl.buf;
    ssize_t n = recvmsg(g_shots, &m, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n == 0) {
        close(g_shots);
        g_shots = -1;
        return;
    }
    if (n < 0) return;
    name[n] = 0;
    int data = -1;
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) memcpy(&data, CMSG_DATA(c), sizeof data);
    if (data < 0) return;
    struct stat st;
    if (!allowed_name(name)) {
        say("screenshot %s refused: not a name given to the run", name);
    } else if (fstat(data, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (1LL << 30)) {
        say("screenshot %s refused: its pixels were not sent as a file", name);
    } else {
        int out = open_output(name, true);
        if (out < 0) {
            say("cannot write the screenshot %s: %s", name, strerror(-out));
        } else {
            off_t at = 0;
            while (at < st.st_size) {
                ssize_t k = copy_file_range(data, &at, out, nullptr, (size_t)(st.st_size - at), 0);
                if (k <= 0) {
                    char buf[65536];
                    k = pread(data, buf, sizeof buf, at);
                    if (k <= 0 || write(out, buf, (size_t)k) != k) {
                        say("cannot write the screenshot %s: %s", name, k < 0 ? strerror(errno) : "short write");
                        break;
                    }
                    at += k;
                }
            }
            close(out);
        }
    }
    close(data);
}

// --- the run's cgroup --------------------------------------------------------------

// One folder of the run in a cgroup hierarchy, with what it holds.
struct Group {
    std::string dir;
    bool v2 = false;
};

struct Cgroup {
    std::vector<Group> groups;
    std::string cpu_file;   // cpuacct.usage (v1, ns) or cpu.stat (v2, usage_usec)
    bool cpu_v2 = false;
    std::string mem_events;  // memory.oom_control (v1) or memory.events (v2): oom_kill
    std::string kill_file;   // cgroup.kill (v2)
    bool procs = false, mem = false;
};
Cgroup g_cg;

// Removes the empty folders of earlier runs beside ours (a run whose
// supervisor was killed leaves its own). A folder whose supervisor is still
// there stays: its first process may not have joined it yet.
void sweep(const std::string& parent) {
    int folder = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    each_entry(folder, [&](const char* name) {
        if (strncmp(name, "norvane-run.", 12)) return;
        long pid = strtol(name + 12, nullptr, 10);
        if (pid > 0 && (kill((pid_t)pid, 0) == 0 || errno == EPERM)) return;
        unlinkat(folder, name, AT_REMOVEDIR);
    });
    close(folder);
}

// Makes the run's folder under parent; "" when it cannot.
std::string make_group(const std::string& parent) {
    sweep(parent);
    std::string dir = parent + "/norvane-run." + std::to_string(getpid());
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return "";
    return dir;
}

// The run's cgroup, in every hierarchy that holds a controller it needs:
// pids (the process cap, as root), memory (the memory cap), cpu accounting
// (the processor-time cap). What cannot be had is left to the fallbacks.
void make_cgroup(const RunCaps& caps, bool want_procs) {
    char own[4096];
    if (read_small("/proc/self/cgroup", own, sizeof own) < 0) return;
    std::string v2_base, v2_rel;
    struct V1 {
        std::string ctl, base, rel;
    };
    std::vector<V1> v1;
    for (char* line = own; *line;) {
        char* nl = strchr(line, '\n');
        if (nl) *nl = 0;
        char* c1 = strchr(line, ':');
        char* c2 = c1 ? strchr(c1 + 1, ':') : nullptr;
        if (c1 && c2) {
            std::string ctls(c1 + 1, c2), rel = strcmp(c2 + 1, "/") ? c2 + 1 : "";
            if (ctls.empty()) {
                for (const char* b : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"})
                    if (access((std::string(b) + "/cgroup.procs").c_str(), F_OK) == 0 &&
                        access((std::string(b) + "/cgroup.subtree_control").c_str(), F_OK) == 0) {
                        v2_base = b, v2_rel = rel;
                        break;
                    }
            } else {
                for (size_t at = 0; at <= ctls.size();) {
                    size_t comma = ctls.find(',', at);
                    std::string ctl = ctls.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
                    std::string base = "/sys/fs/cgroup/" + ctls;
                    if (access((base + "/cgroup.procs").c_str(), F_OK) == 0) v1.push_back({ctl, base, rel});
                    at = comma == std::string::npos ? ctls.size() + 1 : comma + 1;
                }
            }
        }
        if (!nl) break;
        line = nl + 1;
    }
    auto v1_of = [&](const char* ctl) -> const V1* {
        for (const V1& h : v1)
            if (h.ctl == ctl) return &h;
        return nullptr;
    };
    std::string v2_dir;  // made on first need
    auto v2_group = [&](const char* ctl) -> std::string {
        if (v2_base.empty()) return "";
        std::string parent = v2_base + v2_rel;
        char list[512];
        if (ctl && (read_small((parent + "/cgroup.controllers").c_str(), list, sizeof list) < 0 || !strstr(list, ctl)))
            return "";
        if (ctl) write_file(parent + "/cgroup.subtree_control", std::string("+") + ctl);
        if (v2_dir.empty() && !(v2_dir = make_group(parent)).empty()) {
            g_cg.groups.push_back({v2_dir, true});
            g_cg.kill_file = v2_dir + "/cgroup.kill";
        }
        return v2_dir;
    };
    auto v1_group = [&](const V1* h) -> std::string {
        std::string dir = make_group(h->base + h->rel);
        if (!dir.empty()) g_cg.groups.push_back({dir, false});
        return dir;
    };
    if (want_procs) {
        std::string max = std::to_string(caps.procs);
        if (const V1* h = v1_of("pids")) {
            std::string d = v1_group(h);
            g_cg.procs = !d.empty() && write_file(d + "/pids.max", max);
        } else if (std::string d = v2_group("pids"); !d.empty()) {
            g_cg.procs = write_file(d + "/pids.max", max);
        }
    }
    if (caps.mem) {
        std::string max = std::to_string(caps.mem);
        if (const V1* h = v1_of("memory")) {
            std::string d = v1_group(h);
            g_cg.mem = !d.empty() && write_file(d + "/memory.limit_in_bytes", max);
            if (g_cg.mem) {
                write_file(d + "/memory.memsw.limit_in_bytes", max);  // no swap beyond it (where swap is counted)
                g_cg.mem_events = d + "/memory.oom_control";
            }
        } else if (std::string d = v2_group("memory"); !d.empty()) {
            g_cg.mem = write_file(d + "/memory.max", max);
            if (g_cg.mem) {
                write_file(d + "/memory.swap.max", "0");
                g_cg.mem_events = d + "/memory.events";
            }
        }
    }
    if (caps.cpu) {
        if (const V1* h = v1_of("cpuacct")) {
            std::string d = v1_group(h);
            if (!d.empty()) g_cg.cpu_file = d + "/cpuacct.usage";
        } else if (std::string d = v2_group(nullptr); !d.empty()) {
            g_cg.cpu_file = d + "/cpu.stat", g_cg.cpu_v2 = true;
        }
    }
}

// In the run's first process, before anything else: into the run's cgroup.
// A folder it cannot join is not used (its controls would not hold).
void join_cgroup() {
    for (Group& g : g_cg.groups)
        if (!write_file(g.dir + "/cgroup.procs", "0")) {
            if (g.dir + "/cgroup.kill" == g_cg.kill_file) g_cg.kill_file.clear();
            if (g_cg.cpu_file.compare(0, g.dir.size() + 1, g.dir + "/") == 0) g_cg.cpu_file.clear();
            g.dir.clear();
        }
}

// --- the run's processes --------------------------------------------------------------

pid_t g_first;              // the run's first process
bool g_first_ended;
int g_first_status;
bool g_pid_ns;              // g_first is the first process of its own PID namespace
uint64_t g_reaped_cpu_ns;   // processor time of the run's processes reaped here (as subreaper)

// The children of pid (every thread's list); at most max.
int children_of(pid_t pid, pid_t* out, int max) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
    int dir = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return 0;
    int n = 0;
    char ents[4096];
    long got;
    while (n < max && (got = syscall(SYS_getdents64, dir, ents, sizeof ents)) > 0)
        for (long at = 0; at < got && n < max;) {
            const struct dirent64* e = (const struct dirent64*)(ents + at);
            at += e->d_reclen;
            if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
            char file[300], text[4096];
            snprintf(file, sizeof file, "/proc/%d/task/%s/children", (int)pid, e->d_name);
            if (read_small(file, text, sizeof text) <= 0) continue;
            for (char* p = text; *p && n < max;) {
                long c = strtol(p, &p, 10);
                if (c > 0) out[n++] = (pid_t)c;
                while (*p == ' ' || *p == '\n') p++;
            }
        }
    close(dir);
    return n;
}

// Every process of the run still there (this process's descendants).
std::vector<pid_t> run_processes() {
    std::vector<pid_t> all;
    pid_t kids[1024];
    int n = children_of(getpid(), kids, 1024);
    all.assign(kids, kids + n);
    for (size_t i = 0; i < all.size() && all.size() < 65536; i++) {
        n = children_of(all[i], kids, 1024);
        all.insert(all.end(), kids, kids + n);
    }
    return all;
}

// Processor time of the whole run so far, in ns.
uint64_t run_cpu_ns() {
    if (!g_cg.cpu_file.empty()) {
        if (g_cg.cpu_v2) return keyed(g_cg.cpu_file.c_str(), "usage_usec") * 1000;
        char buf[64];
        return read_small(g_cg.cpu_file.c_str(), buf, sizeof buf) > 0 ? strtoull(buf, nullptr, 10) : 0;
    }
    // Each process's own time and that of the children it has collected.
    static const uint64_t tick_ns = 1000000000ULL / (uint64_t)sysconf(_SC_CLK_TCK);
    uint64_t ticks = 0;
    for (pid_t p : run_processes()) {
        char path[64], buf[1024];
        snprintf(path, sizeof path, "/proc/%d/stat", (int)p);
        if (read_small(path, buf, sizeof buf) <= 0) continue;
        char* s = strrchr(buf, ')');
        if (!s) continue;
        s += 2;
        for (int field = 3; field < 14 && *s; field++) s = strchr(s, ' ') ? strchr(s, ' ') + 1 : s + strlen(s);
        for (int k = 0; k < 4; k++) ticks += strtoull(s, &s, 10);  // utime stime cutime cstime
    }
    return ticks * tick_ns + g_reaped_cpu_ns;
}

// Memory of the whole run, where no cgroup counts it: each process's share of
// the pages it has in memory (Pss).
uint64_t run_memory() {
    uint64_t kb = 0;
    for (pid_t p : run_processes()) {
        char path[64];
        snprintf(path, sizeof path, "/proc/%d/smaps_rollup", (int)p);
        char buf[4096];
        if (read_small(path, buf, sizeof buf) <= 0) continue;
        if (char* at = strstr(buf, "\nPss:")) kb += strtoull(at + 5, nullptr, 10);
    }
    return kb * 1024;
}

// Kills every process of the run, however it left its parents.
void kill_all() {
    if (g_pid_ns && !g_first_ended) kill(g_first, SIGKILL);  // the namespace ends with it
    if (!g_cg.kill_file.empty()) write_file(g_cg.kill_file, "1");
    for (int round = 0; round < 100; round++) {
        bool any = false;
        for (const Group& g : g_cg.groups) {
            if (g.dir.empty()) continue;
            char buf[65536];
            if (read_small((g.dir + "/cgroup.procs").c_str(), buf, sizeof buf) <= 0) continue;
            for (char* p = buf; *p;) {
                long pid = strtol(p, &p, 10);
                if (pid > 0 && kill((pid_t)pid, SIGKILL) == 0) any = true;
                while (*p == '\n') p++;
            }
        }
        for (pid_t p : run_processes())
            if (kill(p, SIGKILL) == 0) any = true;
        // Collected here as their subreaper (the first process too).
        for (;;) {
            int st;
            struct rusage ru;
            pid_t r = wait4(-1, &st, WNOHANG | __WALL, &ru);
            if (r <= 0) break;
            if (r == g_first) g_first_ended = true, g_first_status = st;
        }
        if (!any) return;
        struct timespec ms = {0, 1000000};
        nanosleep(&ms, nullptr);
    }
}

// --- the terminal -----------------------------------------------------------------

int g_tty = -1;             // the first standard descriptor that is a terminal
termios g_tio;
bool g_have_tio;
bool g_foreground;          // this process's group had the terminal when the run began

void save_terminal() {
    for (int fd = 0; fd < 3 && g_tty < 0; fd++)
        if (isatty(fd)) g_tty = fd;
    if (g_tty < 0) return;
    g_have_tio = tcgetattr(g_tty, &g_tio) == 0;
    g_foreground = tcgetpgrp(g_tty) == getpgrp();
}

// The terminal back to the user: its foreground group and its mode as they
// were (what the run's processes left there does not matter).
void give_back_terminal() {
    if (g_tty < 0) return;
    sigset_t tt, old;
    sigemptyset(&tt);
    sigaddset(&tt, SIGTTOU);
    sigprocmask(SIG_BLOCK, &tt, &old);  // allowed to set them from the background
    if (g_foreground && tcgetpgrp(g_tty) != getpgrp()) tcsetpgrp(g_tty, getpgrp());
    termios now;
    if (g_foreground && g_have_tio && tcgetattr(g_tty, &now) == 0 && memcmp(&now, &g_tio, sizeof now) != 0)
        tcsetattr(g_tty, TCSANOW, &g_tio);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// --- the supervisor's loop ----------------------------------------------------------

constexpr int ENDING[] = {SIGTERM, SIGINT, SIGHUP};
constexpr uint64_t GRACE_NS = 2500000000ULL;  // for the run to write out its output and end

RunCaps g_caps;
sigset_t g_mask_before;  // the mask the run's first process starts with
sigset_t g_watched;      // the signals the supervisor takes: SIGCHLD and the ending ones not ignored

// Closes the JSON trace as one valid document: a last event for the run's end.
void close_json(int status) {
    if (!g_json || g_json_fd < 0) return;
    char tail[256];
    int n = snprintf(tail, sizeof tail,
                     "{\"name\": \"run end\", \"ph\": \"i\", \"s\": \"g\", \"ts\": %lu, \"pid\": 0, \"tid\": 0, "
                     "\"args\": {\"status\": %d}}\n]\n",
                     (unsigned long)(now_ns() / 1000), status);
    struct pollfd p = {g_json_fd, POLLOUT, 0};
    for (int at = 0; at < n && poll(&p, 1, 1000) > 0;) {  // never held up by a reader that stopped reading
        ssize_t k = write(g_json_fd, tail + at, (size_t)(n - at));
        if (k <= 0 && errno != EINTR && errno != EAGAIN) break;
        if (k > 0) at += (int)k;
    }
}

[[noreturn]] void finish(int status, int by_signal) {
    close_json(by_signal ? 128 + by_signal : status);
    give_back_terminal();
    root_tmp_remove();  // every process of the run has ended
    for (const Group& g : g_cg.groups)
        if (!g.dir.empty()) rmdir(g.dir.c_str());
    if (by_signal) {
        signal(by_signal, SIG_DFL);
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, by_signal);
        sigprocmask(SIG_UNBLOCK, &s, nullptr);
        raise(by_signal);
    }
    _exit(status);
}

[[noreturn]] void run_loop() {
    int sfd = signalfd(-1, &g_watched, SFD_CLOEXEC | SFD_NONBLOCK);
    if (sfd < 0) {  // cannot watch: the run ends when its first process does
        int st;
        while (waitpid(g_first, &st, 0) < 0 && errno == EINTR) {
        }
        g_first_ended = true, g_first_status = st;
        kill_all();
        finish(WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), 0);
    }
    int ending = 0;           // the signal ending the run, or 0
    int cap_status = 0;       // a cap ended the run: its status
    uint64_t deadline = 0;    // when what is left of the run is killed
    uint64_t oom_seen = g_cg.mem_events.empty() ? 0 : keyed(g_cg.mem_events.c_str(), "oom_kill");
    const uint64_t cpu_cap_ns = g_caps.cpu * 1000000000ULL;
    const bool watch_mem = g_caps.mem && !g_cg.mem;
    // The cgroup's OOM killer has ended a process of the run since it began.
    auto oom_killed = [&] {
        return !g_cg.mem_events.empty() && keyed(g_cg.mem_events.c_str(), "oom_kill") > oom_seen;
    };
    auto cpu_used_up = [&] {
        say("the run used up its processor time (--cpu %lu); run ended", (unsigned long)g_caps.cpu);
        cap_status = 128 + SIGXCPU;
    };
    auto memory_used_up = [&] {
        say("the run used up its memory (--mem %s); run ended", size_text(g_caps.mem).c_str());
        cap_status = 128 + SIGKILL;
    };
    auto begin_end = [&](int sig) {
        if (deadline) return;
        deadline = now_ns() + GRACE_NS;
        if (!g_first_ended) {
            kill(g_first, sig);
            kill(g_first, SIGCONT);  // a stopped process cannot end
        }
    };
    for (;;) {
        // What to wait for, and how long: the caps are looked at now and
        // then, more often as processor time nears its cap.
        int timeout = -1;
        uint64_t used = 0;
        if (!deadline && cpu_cap_ns) {
            used = run_cpu_ns();
            if (used >= cpu_cap_ns) {
                cpu_used_up();
                begin_end(SIGTERM);
            } else {
                timeout = (int)std::clamp<uint64_t>((cpu_cap_ns - used) / 2000000, 20, 1000);
            }
        }
        if (!deadline && g_caps.mem) {
            bool over;
            if (watch_mem) {
                over = run_memory() > g_caps.mem;
                timeout = timeout < 0 ? 100 : std::min(timeout, 100);
            } else {
                over = oom_killed();
                timeout = timeout < 0 ? 500 : std::min(timeout, 500);
            }
            if (over) {
                memory_used_up();
                begin_end(SIGTERM);
            }
        }
        if (deadline) {
            uint64_t now = now_ns();
            if (now >= deadline) {
                kill_all();
                if (g_first_ended) break;
                timeout = 10;
            } else {
                timeout = (int)std::max<uint64_t>(1, (deadline - now) / 1000000);
            }
        }
        struct pollfd p[4] = {{sfd, POLLIN, 0}, {g_trace.in, POLLIN, 0}, {g_serial.in, POLLIN, 0}, {g_shots, POLLIN, 0}};
        int got = poll(p, 4, timeout);
        if (got < 0 && errno != EINTR) break;
        if (p[1].revents) g_trace.copy();
        if (p[2].revents) g_serial.copy();
        if (p[3].revents) take_screenshot();
        if (p[0].revents) {
            signalfd_siginfo si;
            while (read(sfd, &si, sizeof si) == (ssize_t)sizeof si) {
                int sig = (int)si.ssi_signo;
                if (sig == SIGCHLD) continue;
                if (!ending) ending = sig;
                begin_end(sig);
            }
            for (;;) {
                int st;
                struct rusage ru;
                pid_t r = wait4(-1, &st, WNOHANG | __WALL, &ru);
                if (r <= 0) break;
                g_reaped_cpu_ns += (uint64_t)(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000000ULL +
                                   (uint64_t)(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1000ULL;
                if (r == g_first) g_first_ended = true, g_first_status = st;
            }
        }
        if (g_first_ended) break;
    }
    // The OOM killer may have chosen the first process itself, or the first
    // process ended right after another one was chosen: its end is seen
    // before the next look at the cap, which is taken here.
    if (!deadline && g_caps.mem && !watch_mem && oom_killed()) memory_used_up();
    // The same for processor time: the first process's own cap (a second
    // above the run's) ended it before this process, held up, saw the run's.
    // Its time counts from its collection too, where the cgroup's count is
    // gone (another run's cleaning removed the group once it was empty).
    int st = g_first_status;
    bool xcpu = WIFSIGNALED(st) ? WTERMSIG(st) == SIGXCPU : WEXITSTATUS(st) == 128 + SIGXCPU;
    if (!deadline && !cap_status && cpu_cap_ns && xcpu && std::max(run_cpu_ns(), g_reaped_cpu_ns) >= cpu_cap_ns)
        cpu_used_up();
    // The first process has ended: what is left of the run goes with it.
    kill_all();
    // What the run wrote before it ended (every writer gone: nothing waits).
    for (Output* o : {&g_trace, &g_serial}) {
        if (o->in < 0) continue;
        fcntl(o->in, F_SETFL, O_NONBLOCK);
        o->copy();
    }
    while (g_shots >= 0) {
        struct pollfd p = {g_shots, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) break;
        take_screenshot();
    }
    if (cap_status) finish(cap_status, 0);
    if (ending) finish(0, ending);
    if (WIFEXITED(st)) finish(WEXITSTATUS(st), 0);
    int sig = WTERMSIG(st);
    // Ended by a signal that ends without a core: so does the run; else its number.
    bool plain = sig == SIGKILL || sig == SIGTERM || sig == SIGINT || sig == SIGHUP || sig == SIGPIPE ||
                 sig == SIGALRM || sig == SIGUSR1 || sig == SIGUSR2;
    finish(128 + sig, plain ? sig : 0);
}

}  // namespace

int open_output(const char* path, bool replace) {
    const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (replace ? O_TRUNC : O_APPEND);
    int fd = open(path, flags | O_NOFOLLOW, 0644);
    if (fd < 0 && errno == ELOOP) {
        // A link is followed only where no run can have planted it: outside
        // the root folder (as /dev/stderr is).
        std::string p = path;
        size_t slash = p.rfind('/');
        std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
        char held[PATH_MAX], root[PATH_MAX];
        if (!realpath(dir.c_str(), held) || !realpath(g_opt.root, root)) return -ELOOP;
        size_t n = strlen(root);
        bool inside = n == 1 || (!strncmp(held, root, n) && (held[n] == 0 || held[n] == '/'));
        if (inside) return -ELOOP;
        fd = open(path, flags, 0644);
    }
    if (fd < 0) return -errno;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode)) {
        close(fd);
        return -EINVAL;
    }
    fcntl(fd, F_SETFL, replace ? 0 : O_APPEND);  // writes wait for the file again
    return fd;
}

void supervise_allow_screenshot(const std::string& path) { g_shot_names.push_back(path); }

int send_screenshot(const std::string& path, const void* png, size_t n) {
    if (g_opt.shot_fd < 0) return -EBADF;
    // Never executable: the call filter allows no other memory file. Before
    // Linux 6.3 (no such flag) a nameless file in the root folder instead.
    int data = (int)syscall(SYS_memfd_create, "norvane-screenshot", MFD_CLOEXEC | 8 /* MFD_NOEXEC_SEAL */);
    if (data < 0 && errno == EINVAL) data = openat(root_dirfd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (data < 0) return -errno;
    for (size_t at = 0; at < n;) {
        ssize_t k = write(data, (const char*)png + at, n - at);
        if (k <= 0) {
            int e = k < 0 ? errno : EIO;
            close(data);
            return -e;
        }
        at += (size_t)k;
    }
    union {
        char buf[CMSG_SPACE(sizeof(int))];
        cmsghdr align;
    } ctl = {};
    iovec iov = {(void*)path.data(), path.size()};
    msghdr m = {};
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = ctl.buf;
    m.msg_controllen = sizeof ctl.buf;
    cmsghdr* c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(c), &data, sizeof data);
    ssize_t k = sendmsg(g_opt.shot_fd, &m, MSG_NOSIGNAL);
    int e = errno;
    close(data);
    return k < 0 ? -e : 0;
}

RunSide supervise(const RunCaps& caps, bool want_user_ns) {
    RunSide side;
    g_caps = caps;
    // The outputs: opened here, never by the run.
    auto open_or_die = [](Output& o, const char* what, const char* path, bool replace) {
        o.what = what, o.path = path;
        int fd = open_output(path, replace);
        if (fd == -ELOOP)
            die("--%s %s is a symbolic link: refused (a link in its place would send the %s elsewhere; name the "
                "file itself)",
                what, path, what);
        if (fd == -EINVAL) die("--%s %s: not a file", what, path);
        if (fd < 0) die("cannot open the %s file %s: %s", what, path, strerror(-fd));
        o.file = fd;
    };
    if (g_opt.trace_path) {
        g_json = g_opt.trace_format == TraceFormat::Json;
        open_or_die(g_trace, "trace", g_opt.trace_path, g_json);
        g_opt.trace_fd = output_pipe(g_trace);
        g_json_fd = g_trace.file;
    } else if (g_opt.trace_fd == 2 && g_opt.trace_format == TraceFormat::Json) {
        g_json = true, g_json_fd = 2;
    }
    if (g_json) (void)!write(g_json_fd, "[\n", 2);
    g_opt.trace_head_written = true;
    if (g_opt.serial_path) {
        g_serial.what = "serial", g_serial.path = g_opt.serial_path;
        int fd = open_output(g_opt.serial_path, false);
        if (fd < 0) {
            say("cannot open the serial file %s: %s", g_opt.serial_path,
                fd == -ELOOP ? "a symbolic link (refused)" : strerror(-fd));
            g_opt.serial_err = fd == -ELOOP ? ELOOP : -fd;
        } else {
            g_serial.file = fd;
            g_opt.serial_fd = output_pipe(g_serial);
        }
    }
    if (g_opt.screenshot || !g_shot_names.empty()) {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0)
            die("cannot make the screenshot channel: %s", strerror(errno));
        g_shots = sv[0];
        g_opt.shot_fd = high_fd(sv[1]);
        if (g_opt.screenshot) g_shot_names.push_back(g_opt.screenshot);
    }
    // The run's cgroup: processes as root (another user is capped by its user
    // namespace), memory and processor time for anyone the kernel lets.
    if (caps.mem || caps.cpu || (caps.procs && getuid() == 0)) make_cgroup(caps, caps.procs && getuid() == 0);
    save_terminal();
    // A PID namespace of its own: for another user inside a user namespace
    // (this process's too: it stays outside every other part of the
    // confinement). Where there is none, orphans of the run come here.
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (uid != 0 && want_user_ns && unshare(CLONE_NEWUSER | CLONE_NEWPID) == 0) {
        char map[64];
        snprintf(map, sizeof map, "%u %u 1\n", (unsigned)uid, (unsigned)uid);
        bool ok = write_file("/proc/self/uid_map", map) && write_file("/proc/self/setgroups", "deny");
        snprintf(map, sizeof map, "%u %u 1\n", (unsigned)gid, (unsigned)gid);
        ok = ok && write_file("/proc/self/gid_map", map);
        if (!ok) die("cannot map this user into its namespace");
        side.user_ns = side.pid_ns = true;
    } else if (uid == 0 && unshare(CLONE_NEWPID) == 0) {
        side.pid_ns = true;
    }
    g_pid_ns = side.pid_ns;
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Parent death ends the run as SIGTERM does.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The ending signals are taken from here on (through a signalfd), but a
    // hangup or interrupt ignored by whoever started the run (nohup, a
    // shell's background job) stays ignored, here and in the run.
    signal(SIGPIPE, SIG_IGN);
    sigemptyset(&g_watched);
    sigaddset(&g_watched, SIGCHLD);
    for (int s : ENDING) {
        struct sigaction old;
        if (s != SIGTERM && sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaddset(&g_watched, s);
    }
    sigprocmask(SIG_BLOCK, &g_watched, &g_mask_before);
    g_first = fork();
    if (g_first < 0) die("cannot start the run: %s", strerror(errno));
    if (g_first == 0) {
        root_tmp_take();
        join_cgroup();
        side.procs_capped = g_cg.procs;
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // the supervisor gone: the run with it
        prctl(PR_SET_CHILD_SUBREAPER, 0);
        sigprocmask(SIG_SETMASK, &g_mask_before, nullptr);
        for (Output* o : {&g_trace, &g_serial}) {
            if (o->in >= 0) close(o->in);
            if (o->file >= 0) close(o->file);
        }
        if (g_shots >= 0) close(g_shots);
        g_opt.supervised = true;
        return side;
    }
    for (int fd : {g_opt.trace_fd, g_opt.serial_fd, g_opt.shot_fd})
        if (fd > 2) close(fd);
    run_loop();
}
