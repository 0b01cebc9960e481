// The broker (see broker.h). It is a sibling of the run's first process, made
// before the confinement and never entering it: the run cannot trace it, read
// its memory or signal it (the broker refuses signals to itself). It learns
// which processes are the run's from /proc (the run's first process and its
// descendants) and sends signals itself through pidfds, so that a process
// that ends and whose number is taken again by another is never the one hit.
#include "core/broker.h"

#include <fcntl.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <climits>
#include <string>
#include <utime.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <vector>

namespace {

int g_sock = -1;  // norvane-run's end of the socket the listener goes through
bool g_started;
pid_t g_broker;  // in the run: the broker's process
pid_t g_self;                      // the broker's own process
std::vector<std::string> g_owned;  // folders whose files' metadata the run may change (empty: not asked)

// A small /proc file into buf (NUL-terminated); false when it cannot be read.
bool read_small(const char* path, char* buf, size_t size) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n = read(fd, buf, size - 1);
    close(fd);
    if (n <= 0) return false;
    buf[n] = 0;
    return true;
}

// A number from a "Name:\tvalue" line of a /proc file; false when the file or line is missing.
bool proc_field(const char* path, const char* name, long* out) {
    char buf[4096];
    if (!read_small(path, buf, sizeof buf)) return false;
    size_t len = strlen(name);
    for (char* line = buf; line && *line; line = strchr(line, '\n') ? strchr(line, '\n') + 1 : nullptr)
        if (!strncmp(line, name, len) && line[len] == ':') {
            char* end;
            *out = strtol(line + len + 1, &end, 10);
            return end != line + len + 1;
        }
    return false;
}

bool status_field(pid_t pid, const char* name, long* out) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    return proc_field(path, name, out);
}

// The process group of a process, from /proc/PID/stat (after the name, which
// may hold any character).
bool process_group(pid_t pid, pid_t* pgrp) {
    char path[64], buf[1024];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    if (!read_small(path, buf, sizeof buf)) return false;
    const char* end = strrchr(buf, ')');
    char state;
    int ppid, pg;
    if (!end || sscanf(end + 1, " %c %d %d", &state, &ppid, &pg) != 3) return false;
    *pgrp = pg;
    return true;
}

// Whether the process (or thread) pid belongs to the run: its process is the
// run's first one or descends from it. The broker itself never does.
bool of_run(pid_t pid, pid_t run) {
    long tgid;
    if (pid <= 0 || !status_field(pid, "Tgid", &tgid)) return false;
    for (int depth = 0; depth < 4096 && tgid > 0; depth++) {
        if (tgid == g_self) return false;
        if (tgid == run) return true;
        if (!status_field((pid_t)tgid, "PPid", &tgid)) return false;
    }
    return false;
}

int pidfd_signal(int fd, int sig) {
    return syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0) == 0 ? 0 : -errno;
}

// sig to the process pid if it is the run's: the pidfd is taken before the
// check, so the process checked is the one signalled (or none, if it ended).
int signal_process(pid_t pid, int sig, pid_t run) {
    int fd = (int)syscall(SYS_pidfd_open, pid, 0);
    if (fd < 0) return errno == EINVAL ? -ESRCH : -errno;
    int r = of_run(pid, run) ? pidfd_signal(fd, sig) : -EPERM;
    close(fd);
    return r;
}

// kill(0), kill(-group), kill(-1): every process of the run in the group (or,
// for -1, every one but the caller); processes of the group outside the run
// are left alone, as if they were not there.
int signal_group(pid_t group, bool all, pid_t caller, int sig, pid_t run) {
    DIR* d = opendir("/proc");
    if (!d) return -ESRCH;
    int result = -ESRCH;
    bool any = false;
    while (struct dirent* e = readdir(d)) {
        char* end;
        long pid = strtol(e->d_name, &end, 10);
        pid_t pg;
        if (*end || pid <= 0 || (all ? pid == caller : !process_group((pid_t)pid, &pg) || pg != group)) continue;
        int r = signal_process((pid_t)pid, sig, run);
        if (r == -EPERM || r == -ESRCH) continue;  // not the run's, or ended
        if (!any || r == 0) result = r;
        any = true;
    }
    closedir(d);
    return result;
}

// --- metadata of files (without namespaces of the run's own) ---------------------

// Bytes of the caller's memory; false when they cannot be read.
bool peek(pid_t pid, uint64_t addr, void* out, size_t n) {
    struct iovec local = {out, n}, remote = {(void*)addr, n};
    return process_vm_readv(pid, &local, 1, &remote, 1, 0) == (ssize_t)n;
}

// A string of the caller's memory, up to PATH_MAX bytes.
bool peek_string(pid_t pid, uint64_t addr, std::string* out) {
    char buf[256];
    out->clear();
    for (uint64_t at = addr; out->size() < PATH_MAX;) {
        // Never across a page end: the next page need not be mapped.
        size_t n = std::min<uint64_t>(sizeof buf, 4096 - (at & 4095));
        if (!peek(pid, at, buf, n)) return false;
        size_t len = strnlen(buf, n);
        out->append(buf, len);
        if (len < n) return true;
        at += n;
    }
    return false;
}

// The file a call names, opened (O_PATH) by the broker itself: through the
// caller's descriptor, or its path from the caller's folder or descriptor.
// -errno on failure.
int open_target(pid_t pid, int dirfd, uint64_t path_addr, bool follow, bool empty_ok) {
    char base[64];
    if (dirfd == AT_FDCWD) snprintf(base, sizeof base, "/proc/%d/cwd", (int)pid);
    else snprintf(base, sizeof base, "/proc/%d/fd/%d", (int)pid, dirfd);
    std::string path;
    if (path_addr && !peek_string(pid, path_addr, &path)) return -EFAULT;
    if (!path_addr || (path.empty() && empty_ok)) {
        int fd = open(base, O_PATH | O_CLOEXEC);
        return fd < 0 ? -errno : fd;
    }
    if (path.empty()) return -ENOENT;
    // /proc/self and /proc/thread-self name the caller, not the broker.
    for (const char* self : {"/proc/self/", "/proc/thread-self/"})
        if (path.compare(0, strlen(self), self) == 0)
            path = "/proc/" + std::to_string(pid) + path.substr(strlen(self) - 1);
    int b = open(base, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (b < 0 && path[0] != '/') return -errno;
    int fd = openat(b, path.c_str(), O_PATH | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    int e = errno;
    if (b >= 0) close(b);
    return fd < 0 ? -e : fd;
}

// Whether the opened file lies in one of the run's folders (the root folder,
// the screenshot folder), by the path the kernel gives it.
bool owned(int fd) {
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = 0;
    for (const std::string& f : g_owned)
        if (!strncmp(path, f.c_str(), f.size()) && (path[f.size()] == '/' || path[f.size()] == 0 || f == "/"))
            return true;
    return false;
}

int result(int r) { return r == 0 ? 0 : -errno; }

// A change of a file's mode, owner, times or attributes: made by the broker
// on the file it opened and checked, so that nothing the caller changes
// meanwhile (its memory, its descriptors) makes it reach another file.
int change_metadata(const struct seccomp_notif& n) {
    const __u64* a = n.data.args;
    pid_t pid = (pid_t)n.pid;
    int nr = n.data.nr, fd;
    bool at = nr == SYS_fchmodat || nr == 452 /* fchmodat2 */ || nr == SYS_fchownat || nr == SYS_futimesat ||
              nr == SYS_utimensat;
    bool by_fd = nr == SYS_fchmod || nr == SYS_fchown || nr == SYS_fsetxattr || nr == SYS_fremovexattr;
    bool link = nr == SYS_lchown || nr == SYS_lsetxattr || nr == SYS_lremovexattr;
    int flags = nr == SYS_fchownat ? (int)a[4] : nr == SYS_utimensat || nr == 452 ? (int)a[3] : 0;
    if (flags & AT_SYMLINK_NOFOLLOW) link = true;
    if (by_fd) fd = open_target(pid, (int)a[0], 0, true, false);
    else if (at) fd = open_target(pid, (int)a[0], a[1], !link, flags & AT_EMPTY_PATH);
    else fd = open_target(pid, AT_FDCWD, a[0], !link, false);
    if (fd < 0) return fd;
    struct stat st;
    int r = -EPERM;
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (!owned(fd) || fstat(fd, &st) != 0) {
        close(fd);
        return -EPERM;
    }
    // A symbolic link itself: only its owner may change (chown without following).
    bool symlink = S_ISLNK(st.st_mode);
    uint64_t v = by_fd ? 1 : at ? 2 : 1;  // the index of the first argument after the file
    switch (nr) {
    case SYS_chmod:
    case SYS_fchmod:
    case SYS_fchmodat:
    case 452: r = symlink ? -EOPNOTSUPP : result(chmod(self, (mode_t)a[v])); break;
    case SYS_chown:
    case SYS_fchown:
    case SYS_lchown:
    case SYS_fchownat: r = result(fchownat(fd, "", (uid_t)a[v], (gid_t)a[v + 1], AT_EMPTY_PATH)); break;
    case SYS_utime:
    case SYS_utimes:
    case SYS_futimesat:
    case SYS_utimensat: {
        struct timespec ts[2];
        const struct timespec* t = nullptr;
        uint64_t addr = a[v];
        if (addr && nr == SYS_utimensat) {
            if (!peek(pid, addr, ts, sizeof ts)) r = -EFAULT;
            t = ts;
        } else if (addr && nr == SYS_utime) {
            struct utimbuf u;
            if (!peek(pid, addr, &u, sizeof u)) r = -EFAULT;
            ts[0] = {u.actime, 0};
            ts[1] = {u.modtime, 0};
            t = ts;
        } else if (addr) {
            struct timeval tv[2];
            if (!peek(pid, addr, tv, sizeof tv)) r = -EFAULT;
            for (int k = 0; k < 2; k++) ts[k] = {tv[k].tv_sec, tv[k].tv_usec * 1000};
            t = ts;
        }
        if (r != -EFAULT) r = symlink ? -EPERM : result(utimensat(AT_FDCWD, self, t, 0));
        break;
    }
    case SYS_setxattr:
    case SYS_lsetxattr:
    case SYS_fsetxattr: {
        std::string name;
        size_t size = (size_t)a[v + 2];
        std::vector<char> value(std::min<size_t>(size, 65536));
        if (size > 65536) r = -E2BIG;
        else if (!peek_string(pid, a[v], &name) || (size && !peek(pid, a[v + 1], value.data(), size))) r = -EFAULT;
        else r = symlink ? -EPERM : result(setxattr(self, name.c_str(), value.data(), size, (int)a[v + 3]));
        break;
    }
    case SYS_removexattr:
    case SYS_lremovexattr:
    case SYS_fremovexattr: {
        std::string name;
        if (!peek_string(pid, a[v], &name)) r = -EFAULT;
        else r = symlink ? -EPERM : result(removexattr(self, name.c_str()));
        break;
    }
    }
    close(fd);
    return r;
}

struct Answer {
    int error = 0;
    bool go_on = false;  // let the kernel make the call as asked
};

Answer go_on_if(bool ok, int otherwise = -EPERM) {
    Answer a;
    if (ok) a.go_on = true;
    else a.error = otherwise;
    return a;
}

Answer decide(const struct seccomp_notif& n, pid_t run) {
    const __u64* a = n.data.args;
    Answer out;
    switch (n.data.nr) {
    case SYS_kill: {
        pid_t pid = (pid_t)a[0];
        int sig = (int)a[1];
        pid_t group;
        if (pid > 0) out.error = signal_process(pid, sig, run);
        else if (pid == -1) out.error = signal_group(0, true, (pid_t)n.pid, sig, run);
        else if (pid == 0 && !process_group((pid_t)n.pid, &group)) out.error = -ESRCH;
        else out.error = signal_group(pid == 0 ? group : -pid, false, 0, sig, run);
        return out;
    }
    case SYS_tkill: {
        long tgid;
        return go_on_if(status_field((pid_t)a[0], "Tgid", &tgid) && of_run((pid_t)tgid, run));
    }
    case SYS_tgkill:
    case SYS_rt_tgsigqueueinfo: {
        long tgid;
        return go_on_if((pid_t)a[0] > 0 && status_field((pid_t)a[1], "Tgid", &tgid) && tgid == (long)(pid_t)a[0] &&
                            of_run((pid_t)tgid, run),
                        -ESRCH);
    }
    case SYS_rt_sigqueueinfo: return go_on_if(of_run((pid_t)a[0], run));
    case SYS_pidfd_send_signal: {
        // The process the caller's pidfd names, signalled through a pidfd of
        // the broker's own: the caller's descriptor may change meanwhile.
        char path[64];
        long pid;
        snprintf(path, sizeof path, "/proc/%u/fdinfo/%d", n.pid, (int)a[0]);
        if (!proc_field(path, "Pid", &pid)) out.error = -EBADF;
        else if (pid <= 0) out.error = -ESRCH;
        else if (a[2] || a[3]) out.error = -EPERM;  // only plain signals: the broker cannot read the caller's memory
        else out.error = signal_process((pid_t)pid, (int)a[1], run);
        return out;
    }
    case SYS_chmod:
    case SYS_fchmod:
    case SYS_fchmodat:
    case 452:
    case SYS_chown:
    case SYS_fchown:
    case SYS_lchown:
    case SYS_fchownat:
    case SYS_utime:
    case SYS_utimes:
    case SYS_futimesat:
    case SYS_utimensat:
    case SYS_setxattr:
    case SYS_lsetxattr:
    case SYS_fsetxattr:
    case SYS_removexattr:
    case SYS_lremovexattr:
    case SYS_fremovexattr:
        // No folder of the run's may be changed (a read-only root): the
        // change of any file is refused.
        out.error = g_owned.empty() ? -EPERM : change_metadata(n);
        return out;
    case SYS_fcntl: {  // F_SETOWN: SIGIO and SIGURG go to the owner, a process of the run
        int owner = (int)a[2];
        return go_on_if(owner == 0 || (owner > 0 && of_run(owner, run)));
    }
    }
    out.error = -ENOSYS;
    return out;
}

}  // namespace

void broker_serve(int listener, pid_t run) {
    g_self = getpid();
    struct seccomp_notif_sizes sizes;
    if (syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes) != 0) return;
    // The kernel's records may be longer than this build's.
    std::vector<char> req(std::max<size_t>(sizes.seccomp_notif, sizeof(struct seccomp_notif)));
    std::vector<char> resp(std::max<size_t>(sizes.seccomp_notif_resp, sizeof(struct seccomp_notif_resp)));
    for (;;) {
        struct pollfd p = {listener, POLLIN, 0};
        if (poll(&p, 1, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (!(p.revents & POLLIN)) {
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return;  // no process of the run is left
            continue;
        }
        memset(req.data(), 0, req.size());
        auto* n = (struct seccomp_notif*)req.data();
        if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, n) != 0) {
            if (errno == EINTR || errno == ENOENT) continue;  // the caller ended meanwhile
            return;
        }
        Answer a = decide(*n, run);
        memset(resp.data(), 0, resp.size());
        auto* r = (struct seccomp_notif_resp*)resp.data();
        r->id = n->id;
        r->error = a.go_on ? 0 : a.error;
        r->flags = a.go_on ? SECCOMP_USER_NOTIF_FLAG_CONTINUE : 0;
        ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, r);  // ENOENT: the caller ended
    }
}

bool broker_start(pid_t run, const std::vector<std::string>& owned) {
    g_owned = owned;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return false;
    // A sibling of the run's first process (not its child: the run's own
    // waits and task lists never meet it); a plain child where that cannot be
    // (the first process of a PID namespace).
    long pid = syscall(SYS_clone, CLONE_PARENT | SIGCHLD, 0, 0, 0, 0);
    if (pid < 0 && errno == EINVAL) pid = fork();
    if (pid < 0) {
        close(sv[0]);
        close(sv[1]);
        return false;
    }
    if (pid == 0) {
        // Only the socket is kept: no descriptor of the run (its output pipes
        // would stay open until the broker ends).
        int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        for (int fd = 0; fd <= 2; fd++) dup2(null, fd);
        int sock = fcntl(sv[1], F_DUPFD_CLOEXEC, 3);
        if (sock != 3) {
            dup2(sock, 3);
            sock = 3;
        }
        syscall(SYS_close_range, 4, ~0U, 0);
        // The terminal's signals reach the whole job: the broker ends with the run, not before.
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) signal(sig, SIG_IGN);
        char byte;
        struct iovec iov = {&byte, 1};
        alignas(struct cmsghdr) char ctl[CMSG_SPACE(sizeof(int))];
        struct msghdr m = {};
        m.msg_iov = &iov;
        m.msg_iovlen = 1;
        m.msg_control = ctl;
        m.msg_controllen = sizeof ctl;
        ssize_t got;
        while ((got = recvmsg(sock, &m, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
        }
        struct cmsghdr* c = got > 0 ? CMSG_FIRSTHDR(&m) : nullptr;
        if (!c || c->cmsg_type != SCM_RIGHTS) _exit(0);  // the run ended first, or needs no broker
        int listener;
        memcpy(&listener, CMSG_DATA(c), sizeof listener);
        close(sock);
        broker_serve(listener, run);
        _exit(0);
    }
    close(sv[1]);
    g_sock = sv[0];
    g_started = true;
    g_broker = (pid_t)pid;
    broker_may_read();
    return true;
}

bool broker_running() { return g_started; }

void broker_may_read() {
    if (g_broker > 0 && !g_owned.empty()) prctl(PR_SET_PTRACER, g_broker, 0, 0, 0);  // EINVAL without Yama: nothing to do
}

void broker_hand(int listener) {
    if (g_sock < 0) return;
    char byte = 0;
    struct iovec iov = {&byte, 1};
    alignas(struct cmsghdr) char ctl[CMSG_SPACE(sizeof(int))] = {};
    struct msghdr m = {};
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = ctl;
    m.msg_controllen = sizeof ctl;
    struct cmsghdr* c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(c), &listener, sizeof listener);
    (void)!sendmsg(g_sock, &m, MSG_NOSIGNAL);
    close(listener);
    close(g_sock);
    g_sock = -1;
}
