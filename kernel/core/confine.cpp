// The run's confinement. A program shares norvane-run's address space and can
// make any system call norvane-run can, so the boundary is what the kernel
// enforces on the whole process, set up here before the program's first
// instruction and inherited by every process of the run:
// - a mount namespace (with a user namespace when not root) where every host
//   file system is read-only, and the folders the program may write (the root
//   folder given with --root, those given with --write) are writable but hold
//   no programs, devices or set-user-id files; a private pseudo-terminal
//   instance;
// - Landlock: the root folder (read-only unless given with --root), the
//   --write folders, read-only access to what norvane-run needs, no TCP bind
//   or connect, no signals or abstract sockets outside the run;
// - a filter of calls nobody in the run needs (tracing, other processes'
//   memory, mounts, namespaces, kernel keys, BPF, ...), by number, not by address;
// - capabilities dropped; caps on memory, processes, descriptors and CPU time.
#include "core/confine.h"
#include "core/broker.h"
#include "core/options.h"
#include "host/folder.h"
#include "host/message.h"
#include "host/output.h"
#include "host/root.h"
#include "runner/runner.h"
#include "services/process.h"
#include "supervisor/supervisor.h"
#include "window/hooks.h"

#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <link.h>
#include <sched.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

// --- options ----------------------------------------------------------------

struct Caps {
    uint64_t mem = ~0ULL;         // bytes for the whole run, and of address space per process (0: no cap);
                                  // default: a quarter of the machine's memory
    uint64_t procs = 128;         // processes and threads of the run
    uint64_t files = 1024;        // open descriptors per process
    uint64_t cpu = 600;           // seconds of processor time of the whole run
    uint64_t fsize = 1ULL << 30;  // bytes of any file a process writes
};
Caps g_caps;
bool g_unconfined;  // --unconfined
bool g_inherited;   // --confined: started by a confined norvane-run of this run
int g_env_fd = -1;  // --env-fd N: the program's environment
std::vector<std::string> g_program_env;
bool g_split;       // the supervisor has been split off (here, or before the hand-over to the other runner)
RunSide g_side;     // what it made for the run
int g_serial_fd = -1, g_trace_fd = -1, g_shot_fd = -1;

// "64M", "2G", "4096": bytes; false on a bad or overflowing number.
bool parse_size(const char* s, uint64_t* out) {
    char* end;
    errno = 0;
    unsigned long long v = strtoull(s, &end, 10);
    if (end == s || errno || *s == '-') return false;
    int shift = 0;
    switch (*end) {
    case 0: break;
    case 'K':
    case 'k':
        shift = 10;
        end++;
        break;
    case 'M':
    case 'm':
        shift = 20;
        end++;
        break;
    case 'G':
    case 'g':
        shift = 30;
        end++;
        break;
    default: return false;
    }
    if (*end || (shift && v > (~0ULL >> shift))) return false;
    *out = v << shift;
    return true;
}

bool parse_count(const char* s, uint64_t* out) {
    char* end;
    errno = 0;
    unsigned long long v = strtoull(s, &end, 10);
    if (end == s || *end || errno || *s == '-' || v > INT_MAX) return false;
    *out = v;
    return true;
}

// --- small helpers ------------------------------------------------------------

[[noreturn]] void missing(const char* what) {
    die("cannot confine the program: %s (--unconfined runs it without any confinement)", what);
}

bool write_file(const char* path, const std::string& text) {
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    close(fd);
    return ok;
}

std::string read_small(const char* path) {
    std::string s;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, (size_t)n);
    close(fd);
    return s;
}

// A descriptor kept for the whole run and passed on to every norvane-run of it:
// clear of the program's low numbers, inherited across exec.
int keep_fd(int fd) {
    if (fd < 0) return fd;
    int high = fcntl(fd, F_DUPFD, 200);
    close(fd);
    return high;
}

}  // namespace

int inherited_fd(const char* path) {
    uint64_t n;
    if (strncmp(path, "/proc/self/fd/", 14) != 0) return -1;
    char* end;
    n = strtoull(path + 14, &end, 10);
    if (*end || end == path + 14 || n < 200 || n > INT_MAX || fcntl((int)n, F_GETFD) < 0) return -1;
    return (int)n;
}

namespace {

// --- what the kernel offers ----------------------------------------------------

// Landlock's ABI, 0 without Landlock. NORVANE_TEST_LANDLOCK_ABI=N, a testing
// switch, makes norvane-run act as on a kernel whose ABI is at most N.
int landlock_abi() {
    long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, 1 /* version */);
    if (abi < 0) abi = 0;
    if (const char* t = getenv("NORVANE_TEST_LANDLOCK_ABI")) {
        uint64_t v;
        if (!parse_count(t, &v)) die("bad NORVANE_TEST_LANDLOCK_ABI=%s (a testing switch: a Landlock ABI number)", t);
        abi = std::min<long>(abi, (long)v);
    }
    return (int)abi;
}

// NORVANE_TEST_NO_USERNS=1, a testing switch: act as on a kernel that gives a
// user other than root no user namespace (Ubuntu 24.04 by default).
bool test_no_userns() {
    const char* t = getenv("NORVANE_TEST_NO_USERNS");
    return t && *t && strcmp(t, "0") != 0;
}

// Whether a user other than root gets a user namespace in which it may mount:
// tried in a child, which ends at once.
bool userns_for_users() {
    if (test_no_userns()) return false;
    pid_t pid = fork();
    if (pid == 0) {
        if (getuid() == 0 && setresgid(65534, 65534, 65534) == 0) (void)!setresuid(65534, 65534, 65534);
        _exit(unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
                      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                  ? 0
                  : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Guarantees that some kernels cannot give, by the name --allow-weaker takes.
struct Weaker {
    const char* name;
    const char* what;
};
const Weaker WEAKER[] = {
    {"proc",
     "other processes' /proc files (command lines, network tables) stay readable: needs a fresh /proc, which root "
     "or a PID namespace gives"},
    {"truncate", "host files (those of the default root folder too) can be truncated: needs Landlock ABI 3 (Linux 6.2) or user namespaces"},
};
std::string g_allow_weaker;  // --allow-weaker NAMES (else NORVANE_RUN_ALLOW_WEAKER): names or "all"

bool weaker_allowed(const char* name) {
    std::string list = g_allow_weaker;
    if (list.empty())
        if (const char* e = getenv("NORVANE_RUN_ALLOW_WEAKER")) list = e;
    list = "," + list + ",";
    return list.find(",all,") != std::string::npos || list.find("," + std::string(name) + ",") != std::string::npos;
}

void check_weaker_names(const char* list, const char* where) {
    std::string l = list;
    for (size_t at = 0; at <= l.size();) {
        size_t end = l.find(',', at);
        if (end == std::string::npos) end = l.size();
        std::string n = l.substr(at, end - at);
        bool known = n == "all" || n.empty();
        for (const Weaker& w : WEAKER) known = known || n == w.name;
        if (!known) die("bad %s %s: unknown guarantee %s (proc, truncate or all)", where, list, n.c_str());
        at = end + 1;
    }
}

// A guarantee this kernel cannot give: one line, and the run goes on only if
// the user allowed it.
void weaker(const char* name) {
    for (const Weaker& w : WEAKER) {
        if (strcmp(w.name, name)) continue;
        if (!weaker_allowed(name))
            die("cannot confine the program as fully on this kernel: %s (--allow-weaker %s, or "
                "NORVANE_RUN_ALLOW_WEAKER=%s, runs it so)",
                w.what, name, name);
        say("warning: weaker confinement (%s): %s", name, w.what);
    }
}

// --- the run's caps -----------------------------------------------------------

void set_limit(int which, uint64_t soft, uint64_t hard, const char* what) {
    struct rlimit rl = {(rlim_t)soft, (rlim_t)hard};
    struct rlimit now;
    if (getrlimit(which, &now) == 0 && now.rlim_max != RLIM_INFINITY && now.rlim_max < rl.rlim_max) {
        rl.rlim_max = now.rlim_max;  // already lower: kept
        rl.rlim_cur = std::min(rl.rlim_cur, rl.rlim_max);
    }
    if (setrlimit(which, &rl) != 0) die("cannot set the cap on %s: %s", what, strerror(errno));
}

// A process that reached the processor-time cap writes out its output and
// ends. Under a supervisor, which counts the whole run's time and reaches the
// cap first, this is only the backstop of one process and says nothing.
void on_cpu_cap(int) {
    static const char msg[] = "norvane-run: the program used up its processor time (--cpu); run ended\n";
    out_flush_final();
    if (!g_opt.supervised) (void)!write(2, msg, sizeof msg - 1);
    _exit(128 + SIGXCPU);
}

// A write past the file size cap fails with EFBIG; the first one is told.
void on_fsize_cap(int) {
    static volatile sig_atomic_t told;
    static const char msg[] = "norvane-run: the program reached the file size cap (--fsize); the write failed\n";
    if (!told) (void)!write(2, msg, sizeof msg - 1);
    told = 1;
}

// The descriptor cap comes last (apply_file_limit), once the confinement's
// rules, which hold a descriptor per path while they are made, are in.
void apply_limits() {
    if (g_caps.mem) set_limit(RLIMIT_AS, g_caps.mem, g_caps.mem, "memory");
    if (g_caps.cpu) {
        uint64_t soft = g_caps.cpu + (g_opt.supervised ? 1 : 0);
        set_limit(RLIMIT_CPU, soft, soft + 2, "processor time");
        struct sigaction sa = {};
        sa.sa_handler = on_cpu_cap;
        sigaction(SIGXCPU, &sa, nullptr);
    }
    if (g_caps.fsize) {
        set_limit(RLIMIT_FSIZE, g_caps.fsize, g_caps.fsize, "file size");
        struct sigaction sa = {};
        sa.sa_handler = on_fsize_cap;
        sa.sa_flags = SA_RESTART;
        sigaction(SIGXFSZ, &sa, nullptr);
    }
}

void apply_file_limit() {
    if (g_caps.files) set_limit(RLIMIT_NOFILE, g_caps.files, g_caps.files, "open files");
}

// --- namespaces and mounts ----------------------------------------------------

struct MountAttr {
    uint64_t set, clr, propagation, userns_fd;
};
static_assert(sizeof(MountAttr) == 32, "struct mount_attr");
constexpr uint64_t ATTR_RDONLY = 0x1, ATTR_NOSUID = 0x2, ATTR_NODEV = 0x4, ATTR_NOEXEC = 0x8;

bool set_mount(const char* path, unsigned flags, uint64_t set, uint64_t clr) {
    MountAttr a = {set, clr, 0, 0};
    return syscall(SYS_mount_setattr, AT_FDCWD, path, flags, &a, sizeof a) == 0;
}

bool g_private_pts;  // a private pseudo-terminal instance on /dev/pts
bool g_namespaces;   // the run has its own namespaces (IPC among them without --display)
bool g_own_mounts;   // and its own mounts: the host's files are read-only

// Host file systems read-only (the default root folder with them); `writable`
// folders (a root folder given with --root, the --write folders) stay
// writable without programs, devices or set-user-id.
// False when the namespace allows no mount at all (a user namespace without
// capabilities, as Ubuntu's AppArmor makes it): Landlock alone then.
bool make_mounts(const std::vector<std::string>& writable) {
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        if (getuid() != 0) return false;
        missing("no private mounts");
    }
    for (const std::string& w : writable)
        if (mount(w.c_str(), w.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            missing("cannot bind a folder the program may write");
    if (!set_mount("/", AT_RECURSIVE, ATTR_RDONLY | ATTR_NOSUID, 0))
        missing("cannot make the host's files read-only (mount_setattr, Linux 5.12)");
    for (const std::string& w : writable)
        if (!set_mount(w.c_str(), 0, ATTR_NOSUID | ATTR_NODEV | ATTR_NOEXEC, ATTR_RDONLY))
            missing("cannot make a folder the program may write writable");
    // The run's own terminals: the user's other terminals are not in this instance.
    g_private_pts =
        mount("devpts", "/dev/pts", "devpts", MS_NOSUID | MS_NOEXEC, "newinstance,ptmxmode=0666,mode=0620") == 0;
    return true;
}

// A /proc of the run's own: a process of another Landlock domain (every host
// process) is invisible in it, since the run may not trace it; and only the
// processes' folders are there (no slabinfo, timer_list, vmallocinfo, ...).
// Mounting one needs a capability over the PID namespace: root, or a run in
// a PID namespace of its own.
// Its group that sees every process (gid=) is one nobody in the run has.
bool fresh_proc() {
    gid_t groups[256];
    int n = getgroups(256, groups);
    gid_t seer = 2147483646;
    while (seer == getgid() || seer == getegid() || std::find(groups, groups + std::max(n, 0), seer) != groups + std::max(n, 0))
        seer--;
    std::string opts = "hidepid=invisible,subset=pid,gid=" + std::to_string(seer);
    return mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, opts.c_str()) == 0;
}

// The run's namespaces: mount, network (no --display: /proc/self/net shows
// none of the host's sockets), System V IPC (no --display). A user other than
// root needs a user namespace for them: false when the kernel gives none.
bool enter_namespaces(bool display, uid_t uid) {
    int ns = CLONE_NEWNS | (display ? 0 : CLONE_NEWIPC | CLONE_NEWNET);
    gid_t gid = getgid();
    // Already in a user namespace of the run's with its capabilities (made
    // by norvane-run's parent, with a PID namespace): no new one, so that
    // the PID namespace's /proc can be mounted.
    struct __user_cap_header_struct h = {_LINUX_CAPABILITY_VERSION_3, 0};
    struct __user_cap_data_struct d[2] = {};
    bool admin = syscall(SYS_capget, &h, d) == 0 && (d[0].effective >> CAP_SYS_ADMIN & 1);
    if (uid != 0 && !admin) {
        if (test_no_userns() || unshare(CLONE_NEWUSER | ns) != 0) return false;
        char map[64];
        snprintf(map, sizeof map, "%u %u 1\n", (unsigned)uid, (unsigned)uid);
        bool ok = write_file("/proc/self/uid_map", map);
        snprintf(map, sizeof map, "%u %u 1\n", (unsigned)gid, (unsigned)gid);
        ok = ok && write_file("/proc/self/setgroups", "deny") && write_file("/proc/self/gid_map", map);
        if (!ok) missing("cannot map this user into its namespace");
    } else if (unshare(ns) != 0) {
        missing("no mount namespace");
    }
    return true;
}

// Without a user namespace RLIMIT_NPROC counts every process of the user on
// the machine: the run may make `procs` more than the user has now.
uint64_t user_processes() {
    uint64_t n = 0;
    int folder = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return 0;
    uid_t me = getuid();
    each_entry(folder, [&](const char* name) {
        struct stat st;
        if (name[0] < '1' || name[0] > '9' || fstatat(folder, name, &st, 0) != 0 || st.st_uid != me) return;
        char task[300];
        snprintf(task, sizeof task, "/proc/%s/task", name);
        int t = open(task, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (t < 0) return;
        each_entry(t, [&](const char* thread) { n += thread[0] != '.'; });
        close(t);
    });
    close(folder);
    return n;
}

// Root keeps only what its file calls inside the root folder need; another
// user keeps nothing of its namespace's capabilities.
void drop_capabilities(uid_t uid) {
    // Not CAP_FSETID: writing to a set-user-id file clears the bit.
    uint64_t keep = uid == 0 ? (1ULL << CAP_CHOWN) | (1ULL << CAP_DAC_OVERRIDE) | (1ULL << CAP_FOWNER) : 0;
    for (int c = 0; c <= 63; c++)
        if (!(keep >> c & 1) && prctl(PR_CAPBSET_DROP, c, 0, 0, 0) != 0 && errno == EINVAL) break;
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    struct __user_cap_header_struct h = {_LINUX_CAPABILITY_VERSION_3, 0};
    struct __user_cap_data_struct d[2] = {};
    for (int k = 0; k < 2; k++) d[k].effective = d[k].permitted = (uint32_t)(keep >> (32 * k));
    if (syscall(SYS_capset, &h, d) != 0) missing("cannot drop capabilities");
}

// --- the folders the program may write ------------------------------------------

std::vector<std::string> g_write;  // --write DIR, as given

std::string real_path(const char* p);

// The root folder when --root named it, and each --write folder (a folder
// inside the root, by its real path: a link cannot point the grant elsewhere).
std::vector<std::string> write_folders(const std::string& root) {
    std::vector<std::string> out;
    if (g_opt.root_writable) out.push_back(root);
    for (const std::string& w : g_write) {
        std::string real = real_path(w.c_str());
        struct stat st;
        if (real.empty() || stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            die("bad --write %s: %s", w.c_str(), real.empty() ? strerror(errno) : "not a folder");
        if (root != "/" && real != root && real.compare(0, root.size() + 1, root + "/") != 0)
            die("bad --write %s: not inside the root folder %s (the program sees no other folder)", w.c_str(),
                root.c_str());
        out.push_back(real);
    }
    return out;
}

// --- Landlock -------------------------------------------------------------------

struct RulesetAttr {
    uint64_t fs, net, scoped;
};
struct PathBeneath {
    uint64_t allowed;
    int32_t parent_fd;
} __attribute__((packed));
static_assert(sizeof(RulesetAttr) == 24 && sizeof(PathBeneath) == 12, "Landlock records");

constexpr uint64_t FS_EXECUTE = 1 << 0, FS_WRITE = 1 << 1, FS_READ = 1 << 2, FS_READ_DIR = 1 << 3,
                   FS_REMOVE_DIR = 1 << 4, FS_REMOVE_FILE = 1 << 5, FS_MAKE_CHAR = 1 << 6, FS_MAKE_BLOCK = 1 << 11,
                   FS_REFER = 1 << 13, FS_TRUNCATE = 1 << 14, FS_IOCTL_DEV = 1 << 15;
constexpr uint64_t FILE_RIGHTS = FS_EXECUTE | FS_WRITE | FS_READ | FS_TRUNCATE | FS_IOCTL_DEV;
constexpr uint64_t NET_BIND_TCP = 1, NET_CONNECT_TCP = 2;
constexpr uint64_t SCOPE_ABSTRACT_UNIX = 1, SCOPE_SIGNAL = 2;
constexpr int SCOPE_ABI = 6;  // signal and abstract-socket scoping (Linux 6.12)

struct Ruleset {
    int fd = -1;
    uint64_t handled = 0;
    std::vector<int> opened;  // the paths' descriptors, closed together once the rules are in
    // A file's rules (no fstat: Landlock takes a file's rights on any file;
    // the path of a folder, rarely given here, gets its folder rights in a
    // second try).
    void allow(const std::string& path, uint64_t rights) {
        int pfd = open(path.c_str(), O_PATH | O_CLOEXEC);
        if (pfd < 0) return absent(path);
        opened.push_back(pfd);
        PathBeneath pb = {rights & FILE_RIGHTS & handled, pfd};
        if (!pb.allowed || syscall(SYS_landlock_add_rule, fd, 1 /* path beneath */, &pb, 0) == 0) {
            if ((rights & ~FILE_RIGHTS & handled) == 0) return;
            struct stat st;  // folder rights asked for: given if it is one
            if (fstat(pfd, &st) == 0 && S_ISDIR(st.st_mode)) add(path, pfd, rights);
            return;
        }
        die("cannot allow %s in the confinement: %s", path.c_str(), strerror(errno));
    }
    // The same for a path that is usually a folder, one call fewer: opened as a
    // folder, it needs no fstat; anything else goes the way of allow.
    void allow_folder(const std::string& path, uint64_t rights) {
        int pfd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (pfd < 0) {
            if (errno == ENOTDIR) allow(path, rights);
            else absent(path);
            return;
        }
        opened.push_back(pfd);
        add(path, pfd, rights);
    }
    // A path that is not on this machine has nothing to allow; any other
    // failure to open it would silently leave a rule out.
    static void absent(const std::string& path) {
        if (errno != ENOENT && errno != ENOTDIR && errno != EACCES)
            die("cannot allow %s in the confinement: %s", path.c_str(), strerror(errno));
    }
    void add(const std::string& path, int pfd, uint64_t rights) {
        PathBeneath pb = {rights & handled, pfd};
        if (pb.allowed && syscall(SYS_landlock_add_rule, fd, 1 /* path beneath */, &pb, 0) != 0)
            die("cannot allow %s in the confinement: %s", path.c_str(), strerror(errno));
    }
    // One call per run of consecutive descriptors (they are mostly one run).
    void close_opened() {
        std::sort(opened.begin(), opened.end());
        for (size_t i = 0, j; i < opened.size(); i = j) {
            for (j = i + 1; j < opened.size() && opened[j] == opened[j - 1] + 1;) j++;
            close_range((unsigned)opened[i], (unsigned)opened[j - 1], 0);
        }
        opened.clear();
    }
};

int add_object(struct dl_phdr_info* info, size_t, void* data) {
    if (info->dlpi_name && info->dlpi_name[0] == '/') ((Ruleset*)data)->allow(info->dlpi_name, FS_READ);
    return 0;
}

// The program interpreter named in norvane-run's own program headers.
std::string interpreter() {
    const ElfW(Phdr)* ph = (const ElfW(Phdr)*)getauxval(AT_PHDR);
    size_t n = getauxval(AT_PHNUM);
    uint64_t base = 0;
    for (size_t k = 0; k < n; k++)
        if (ph[k].p_type == PT_PHDR) base = (uint64_t)ph - ph[k].p_vaddr;
    for (size_t k = 0; k < n; k++)
        if (ph[k].p_type == PT_INTERP) return (const char*)(base + ph[k].p_vaddr);
    return "";
}

// The program interpreter named in an ELF file's program headers, or empty.
// The headers and the name are read at once from the file's first 4 KiB,
// where a linker puts them; anywhere else they are read where they lie.
std::string interpreter_of(const std::string& file) {
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    static char head[4096];
    ssize_t got = pread(fd, head, sizeof head, 0);
    auto at = [&](void* out, size_t n, uint64_t off) {
        if (got >= 0 && off <= (uint64_t)got && n <= (uint64_t)got - off) {
            memcpy(out, head + off, n);
            return true;
        }
        return pread(fd, out, n, (off_t)off) == (ssize_t)n;
    };
    std::string out;
    Elf64_Ehdr eh;
    if (at(&eh, sizeof eh, 0) && eh.e_phentsize == sizeof(Elf64_Phdr))
        for (int k = 0; k < eh.e_phnum && out.empty(); k++) {
            Elf64_Phdr ph;
            if (!at(&ph, sizeof ph, eh.e_phoff + k * sizeof ph)) break;
            if (ph.p_type != PT_INTERP || ph.p_filesz == 0 || ph.p_filesz > PATH_MAX) continue;
            std::string path(ph.p_filesz, '\0');
            if (at(path.data(), path.size(), ph.p_offset)) out = path.c_str();  // up to its terminating zero
        }
    close(fd);
    return out;
}

void landlock(const std::string& root, const std::vector<std::string>& writable, int abi) {
    Ruleset rs;
    // The rights this ABI knows; what an older one lacks is held by the call
    // filter or the namespaces (see the table in README.md). ABI 1 refuses
    // every move or link between folders (no FS_REFER to grant it).
    rs.handled = ((1ULL << 13) - 1) | (abi >= 2 ? FS_REFER : 0) | (abi >= 3 ? FS_TRUNCATE : 0) |
                 (abi >= 5 ? FS_IOCTL_DEV : 0);
    RulesetAttr attr = {rs.handled, abi >= 4 ? NET_BIND_TCP | NET_CONNECT_TCP : 0,
                        abi >= 6 ? SCOPE_SIGNAL | (g_opt.display ? 0 : SCOPE_ABSTRACT_UNIX) : 0};
    rs.fd = (int)syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0);
    if (rs.fd < 0) missing("cannot make a Landlock rule set");

    const uint64_t READ = FS_READ | FS_READ_DIR, DEVICE = FS_READ | FS_WRITE | FS_READ_DIR | FS_IOCTL_DEV;
    const uint64_t WRITE = rs.handled & ~(FS_EXECUTE | FS_MAKE_CHAR | FS_MAKE_BLOCK | FS_IOCTL_DEV);
    // The root folder is read-only unless it is among the writable ones.
    rs.allow_folder(root, READ);
    for (const std::string& w : writable) rs.allow_folder(w, WRITE);
    // The run's /tmp: held open from before the mounts, written through that;
    // its parent (the user's own folder of runs' folders) for removing it.
    if (!root_tmp_path().empty()) {
        rs.allow_folder(root_tmp_path(), WRITE);
        rs.allow_folder(root_tmp_parent_path(), FS_REMOVE_DIR);
    }
    // norvane-run itself and its loader, and the window runner (below): the only
    // programs of the run.
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) missing("cannot find norvane-run's own file");
    self[n] = 0;
    rs.allow(self, FS_READ | FS_EXECUTE);
    rs.allow(interpreter(), FS_READ | FS_EXECUTE);
    // The runner that window programs are handed to, and its interpreter.
    std::string other = other_runner(self);
    if (!other.empty()) {
        rs.allow(other, FS_READ | FS_EXECUTE);
        rs.allow(interpreter_of(other), FS_READ | FS_EXECUTE);
    }
    dl_iterate_phdr(add_object, &rs);
    // Libraries opened later (window libraries), fonts and fontconfig's cache of them, pictures' codecs,
    // time zones, user names.
    for (const char* p : {"/usr/lib", "/usr/lib64", "/lib", "/lib64", "/usr/local/lib", "/usr/share", "/usr/local/share/fonts",
                          "/etc/fonts", "/var/cache/fontconfig", "/proc"})
        rs.allow_folder(p, READ);
    for (const char* p :
         {"/etc/ld.so.cache", "/etc/localtime", "/etc/timezone", "/etc/passwd", "/etc/group", "/etc/nsswitch.conf"})
        rs.allow(p, FS_READ);
    for (const char* p : {"/dev/null", "/dev/zero", "/dev/full", "/dev/random", "/dev/urandom", "/dev/tty"})
        rs.allow(p, DEVICE & FILE_RIGHTS);
    if (g_private_pts) {
        rs.allow("/dev/ptmx", DEVICE & FILE_RIGHTS);
        rs.allow_folder("/dev/pts", DEVICE);
    }
    for (const char* events : option_values("events")) rs.allow(events, FS_READ);  // read by each image of the run
    if (g_opt.display) {  // the display server's sockets, its authority file, the graphics devices
        for (const char* p : {"/tmp/.X11-unix", "/sys"}) rs.allow_folder(p, READ);
        for (const char* p : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) rs.allow(p, FS_READ);
        rs.allow_folder("/dev/dri", DEVICE);
        const char* home = getenv("HOME");
        if (const char* x = getenv("XAUTHORITY")) rs.allow(x, FS_READ);
        else if (home) rs.allow(std::string(home) + "/.Xauthority", FS_READ);
        if (const char* r = getenv("XDG_RUNTIME_DIR")) rs.allow_folder(r, READ);
    }
    rs.close_opened();
    if (syscall(SYS_landlock_restrict_self, rs.fd, 0) != 0) missing("cannot enter the Landlock domain");
    close(rs.fd);
}

// --- the call filter ---------------------------------------------------------------

constexpr uint32_t DENY = SECCOMP_RET_ERRNO | EPERM;
constexpr uint32_t ALLOW = SECCOMP_RET_ALLOW;
constexpr uint32_t NO_FAMILY = SECCOMP_RET_ERRNO | EAFNOSUPPORT;

// Calls that neither the program nor norvane-run needs once the program runs.
// clang-format off
const int DENIED[] = {
    SYS_ptrace, SYS_process_vm_readv, SYS_process_vm_writev, 440 /* process_madvise */, 438 /* pidfd_getfd */,
    SYS_kcmp, SYS_mount, SYS_umount2, SYS_pivot_root, SYS_chroot, 442 /* mount_setattr */, 428 /* open_tree */,
    429 /* move_mount */, 430 /* fsopen */, 431 /* fsconfig */, 432 /* fsmount */, 433 /* fspick */,
    467 /* open_tree_attr */, SYS_unshare, SYS_setns, SYS_bpf, SYS_keyctl, SYS_add_key, SYS_request_key,
    SYS_perf_event_open, SYS_kexec_load, SYS_kexec_file_load, SYS_init_module, SYS_finit_module,
    SYS_delete_module, SYS_reboot, SYS_swapon, SYS_swapoff, SYS_acct, SYS_syslog, SYS_iopl, SYS_ioperm,
    SYS_settimeofday, SYS_clock_settime, SYS_clock_adjtime, SYS_adjtimex, SYS_sethostname,
    SYS_setdomainname, SYS_quotactl, 443 /* quotactl_fd */, SYS_userfaultfd, SYS_open_by_handle_at,
    SYS_name_to_handle_at, SYS_fanotify_init, SYS_vhangup, SYS_uselib, 425 /* io_uring_setup */,
    426 /* io_uring_enter */, 427 /* io_uring_register */, SYS_setrlimit, SYS_lookup_dcookie, SYS_nfsservctl,
    SYS__sysctl, SYS_create_module, SYS_get_kernel_syms, SYS_query_module, SYS_mknod, SYS_mknodat,
    SYS_migrate_pages, SYS_move_pages, SYS_inotify_init, SYS_inotify_init1, SYS_inotify_add_watch,
    SYS_fanotify_mark,
};
// clang-format on

// Terminal requests that type into, or take over, a terminal.
const unsigned DENIED_IOCTL[] = {TIOCSTI, TIOCLINUX, TIOCCONS, TIOCSETD};

struct Prog {
    std::vector<sock_filter> f;
    void op(uint16_t code, uint32_t k, uint8_t jt = 0, uint8_t jf = 0) { f.push_back({code, jt, jf, k}); }
    void ret(uint32_t v) { op(BPF_RET | BPF_K, v); }
    void load(uint32_t off) { op(BPF_LD | BPF_W | BPF_ABS, off); }
    // Runs `block` (which ends in a return) when the call number is nr.
    void when(int nr, const std::vector<sock_filter>& block) {
        op(BPF_JMP | BPF_JEQ | BPF_K, (uint32_t)nr, 0, (uint8_t)block.size());
        f.insert(f.end(), block.begin(), block.end());
    }
};

constexpr unsigned MFD_NOEXEC_SEAL_FLAG = 8;  // memfd_create: not executable, and sealed so (Linux 6.3)

constexpr uint32_t ARG(int i) { return offsetof(struct seccomp_data, args) + 8 * i; }

std::vector<sock_filter> g_call_filter;  // installed with the trap's, just before the program runs

void make_call_filter(bool display, int abi) {
    Prog p;
    p.load(offsetof(struct seccomp_data, arch));
    p.op(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0);
    p.ret(SECCOMP_RET_ERRNO | ENOSYS);
    p.load(offsetof(struct seccomp_data, nr));
    p.op(BPF_JMP | BPF_JGE | BPF_K, 0x40000000, 0, 1);  // the x32 numbers
    p.ret(SECCOMP_RET_ERRNO | ENOSYS);
    // One compare per denied number, all jumping to one refusal: a shorter
    // filter is quicker for the kernel to take in.
    constexpr size_t N = sizeof DENIED / sizeof DENIED[0];
    static_assert(N < 255, "a jump reaches past the denied numbers");
    for (size_t i = 0; i < N; i++) p.op(BPF_JMP | BPF_JEQ | BPF_K, (uint32_t)DENIED[i], (uint8_t)(N - i), 0);
    p.op(BPF_JMP | BPF_JA, 1);
    p.ret(DENY);
    auto S = [](uint16_t c, uint32_t k, uint8_t jt = 0, uint8_t jf = 0) { return sock_filter{c, jt, jf, k}; };
    // New namespaces; and a child of norvane-run's parent, outside the run.
    const uint32_t NEW_NS = CLONE_NEWNS | CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET | CLONE_NEWIPC | CLONE_NEWUTS |
                            CLONE_NEWCGROUP | CLONE_PARENT;
    p.when(SYS_clone, {S(BPF_LD | BPF_W | BPF_ABS, ARG(0)), S(BPF_JMP | BPF_JSET | BPF_K, NEW_NS, 0, 1),
                       S(BPF_RET | BPF_K, DENY), S(BPF_RET | BPF_K, ALLOW)});
    p.when(SYS_clone3, {S(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS)});  // flags in memory: clone is used instead
    // Unix sockets only for the display; pairs of connected sockets always.
    if (display)
        p.when(SYS_socket, {S(BPF_LD | BPF_W | BPF_ABS, ARG(0)), S(BPF_JMP | BPF_JEQ | BPF_K, AF_UNIX, 0, 1),
                            S(BPF_RET | BPF_K, ALLOW), S(BPF_RET | BPF_K, NO_FAMILY)});
    else p.when(SYS_socket, {S(BPF_RET | BPF_K, NO_FAMILY)});
    p.when(SYS_socketpair, {S(BPF_LD | BPF_W | BPF_ABS, ARG(0)), S(BPF_JMP | BPF_JEQ | BPF_K, AF_UNIX, 0, 1),
                            S(BPF_RET | BPF_K, ALLOW), S(BPF_RET | BPF_K, NO_FAMILY)});
    // Limits may be read, never set, and of the calling process only.
    p.when(SYS_prlimit64, {S(BPF_LD | BPF_W | BPF_ABS, ARG(0)), S(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 6),
                           S(BPF_LD | BPF_W | BPF_ABS, ARG(0) + 4), S(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 4),
                           S(BPF_LD | BPF_W | BPF_ABS, ARG(2)), S(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 2),
                           S(BPF_LD | BPF_W | BPF_ABS, ARG(2) + 4), S(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0),
                           S(BPF_RET | BPF_K, DENY), S(BPF_RET | BPF_K, ALLOW)});
    std::vector<sock_filter> io = {S(BPF_LD | BPF_W | BPF_ABS, ARG(1))};
    for (unsigned req : DENIED_IOCTL) {
        io.push_back(S(BPF_JMP | BPF_JEQ | BPF_K, req, 0, 1));
        io.push_back(S(BPF_RET | BPF_K, DENY));
    }
    if (abi < SCOPE_ABI)  // SIGIO's owner: in memory, where the filter cannot read it
        for (unsigned req : {0x8901u /* FIOSETOWN */, 0x8902u /* SIOCSPGRP */}) {
            io.push_back(S(BPF_JMP | BPF_JEQ | BPF_K, req, 0, 1));
            io.push_back(S(BPF_RET | BPF_K, DENY));
        }
    io.push_back(S(BPF_RET | BPF_K, ALLOW));
    p.when(SYS_ioctl, io);
    // Set-user-id and set-group-id bits are never set, on no file: not by a
    // change of mode, not at creation. (openat2's mode lies in memory: a file
    // it makes so is empty, and any write to it clears the bits, since no
    // process of the run has CAP_FSETID.)
    // Without mounts of the run's own (the host's files writable as the
    // user's), changes of mode, owner, times and attributes go to the broker,
    // which makes them on files of the run's folders only.
    const uint32_t CHANGE = g_own_mounts ? ALLOW : SECCOMP_RET_USER_NOTIF;
    auto no_setid = [&](int nr, int arg, uint32_t then) {
        p.when(nr, {S(BPF_LD | BPF_W | BPF_ABS, ARG(arg)), S(BPF_JMP | BPF_JSET | BPF_K, S_ISUID | S_ISGID, 0, 1),
                    S(BPF_RET | BPF_K, DENY), S(BPF_RET | BPF_K, then)});
    };
    for (auto [nr, arg] : {std::pair{SYS_chmod, 1}, {SYS_fchmod, 1}, {SYS_fchmodat, 2}, {452 /* fchmodat2 */, 2}})
        no_setid(nr, arg, CHANGE);
    for (auto [nr, arg] : {std::pair{SYS_open, 2}, {SYS_openat, 3}, {SYS_creat, 1}, {SYS_mkdir, 1}, {SYS_mkdirat, 2}})
        no_setid(nr, arg, ALLOW);
    if (!g_own_mounts)
        for (int nr : {SYS_chown, SYS_fchown, SYS_lchown, SYS_fchownat, SYS_utime, SYS_utimes, SYS_futimesat,
                       SYS_utimensat, SYS_setxattr, SYS_lsetxattr, SYS_fsetxattr, SYS_removexattr, SYS_lremovexattr,
                       SYS_fremovexattr})
            p.when(nr, {S(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF)});
    // Scheduling, priorities and affinity: of the calling process or thread (0) only.
    auto self_only = [&](int nr, int arg) {
        p.when(nr, {S(BPF_LD | BPF_W | BPF_ABS, ARG(arg)), S(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 2),
                    S(BPF_LD | BPF_W | BPF_ABS, ARG(arg) + 4), S(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0),
                    S(BPF_RET | BPF_K, DENY), S(BPF_RET | BPF_K, ALLOW)});
    };
    for (int nr : {SYS_sched_setaffinity, SYS_sched_getaffinity, SYS_sched_setscheduler, SYS_sched_getscheduler,
                   SYS_sched_setparam, SYS_sched_getparam, SYS_sched_setattr, SYS_sched_getattr,
                   SYS_sched_rr_get_interval})
        self_only(nr, 0);
    // setpriority/getpriority: PRIO_PROCESS (0) of 0; ioprio_set/get: IOPRIO_WHO_PROCESS (1) of 0.
    for (auto [nr, which] : {std::pair{SYS_setpriority, 0u}, {SYS_getpriority, 0u}, {SYS_ioprio_set, 1u},
                             {SYS_ioprio_get, 1u}})
        p.when(nr, {S(BPF_LD | BPF_W | BPF_ABS, ARG(0)), S(BPF_JMP | BPF_JEQ | BPF_K, which, 0, 3),
                    S(BPF_LD | BPF_W | BPF_ABS, ARG(1)), S(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 1),
                    S(BPF_RET | BPF_K, ALLOW), S(BPF_RET | BPF_K, DENY)});
    // fcntl: no leases, record locks or folder watches (F_NOTIFY) on any
    // file: a lock or lease on a readable host file holds the host's lockers
    // back, and no service takes one (flock stays: norvane-run shares a piped
    // input by it). Without signal scoping, SIGIO's owner is checked by the
    // broker.
    std::vector<sock_filter> fc = {S(BPF_LD | BPF_W | BPF_ABS, ARG(1))};
    for (uint32_t cmd : {(uint32_t)F_SETLEASE, (uint32_t)F_NOTIFY, (uint32_t)F_SETLK, (uint32_t)F_SETLKW,
                         (uint32_t)F_OFD_SETLK, (uint32_t)F_OFD_SETLKW,
                         abi < SCOPE_ABI ? (uint32_t)F_SETOWN_EX : 0u}) {
        if (!cmd) continue;
        fc.push_back(S(BPF_JMP | BPF_JEQ | BPF_K, cmd, 0, 1));
        fc.push_back(S(BPF_RET | BPF_K, DENY));
    }
    if (abi < SCOPE_ABI) {
        fc.push_back(S(BPF_JMP | BPF_JEQ | BPF_K, F_SETOWN, 0, 1));
        fc.push_back(S(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
    }
    fc.push_back(S(BPF_RET | BPF_K, ALLOW));
    p.when(SYS_fcntl, fc);
    // Signals, without Landlock's scoping: the broker sends them to
    // processes of the run only.
    if (abi < SCOPE_ABI)
        for (int nr : {SYS_kill, SYS_tkill, SYS_tgkill, SYS_rt_sigqueueinfo, SYS_rt_tgsigqueueinfo,
                       424 /* pidfd_send_signal */})
            p.when(nr, {S(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF)});
    // System V IPC and message queues are the host's without a namespace of
    // the run's own: refused then (--display shares the host's anyway).
    if (!g_namespaces && !display)
        for (int nr : {SYS_shmget, SYS_shmat, SYS_shmctl, SYS_shmdt, SYS_semget, SYS_semop, SYS_semctl,
                       SYS_semtimedop, SYS_msgget, SYS_msgsnd, SYS_msgrcv, SYS_msgctl, SYS_mq_open, SYS_mq_unlink,
                       SYS_mq_timedsend, SYS_mq_timedreceive, SYS_mq_notify, SYS_mq_getsetattr})
            p.when(nr, {S(BPF_RET | BPF_K, DENY)});
    // Memory files only sealed against execution: a program's own ELF in one
    // would run outside the rule that only norvane-run is executed (Landlock
    // does not cover these internal files).
    p.when(SYS_memfd_create, {S(BPF_LD | BPF_W | BPF_ABS, ARG(1)), S(BPF_JMP | BPF_JSET | BPF_K, MFD_NOEXEC_SEAL_FLAG, 0, 1),
                              S(BPF_RET | BPF_K, ALLOW), S(BPF_RET | BPF_K, DENY)});
    p.ret(ALLOW);
    g_call_filter = p.f;
}

// A norvane-run started by a confined one: the kernel shows the filter and
// no-new-privileges in place (they cannot be taken off).
bool already_confined() {
    std::string st = read_small("/proc/self/status");
    if (st.find("NoNewPrivs:\t1") == std::string::npos || st.find("Seccomp:\t2") == std::string::npos) return false;
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s >= 0) close(s);
    return s < 0 && errno == EAFNOSUPPORT;
}

std::string real_path(const char* p) {
    char buf[PATH_MAX];
    return realpath(p, buf) ? std::string(buf) : std::string();
}

}  // namespace

namespace {

void cap_option(const char* name, const char* s, uint64_t* cap, uint64_t least) {
    uint64_t v;
    if (!parse_count(s, &v)) die("bad --%s %s (a whole number; 0 for no cap)", name, s);
    if (v && v < least) die("bad --%s %s (at least %llu; 0 for no cap)", name, s, (unsigned long long)least);
    *cap = v;
}

// clang-format off
const OptionRow rows[] = {
    {"mem", "SIZE", "cap on the memory of the whole run (and of each process's\n"
                    "address space), e.g. 512M, 4G (default: a quarter of the\n"
                    "machine's memory; 0: no cap)",
     [](const char* s, int) {
         if (!parse_size(s, &g_caps.mem) || (g_caps.mem && g_caps.mem < (64 << 20)))
             die("bad --mem %s (bytes with K, M or G, at least 64M; 0 for no cap)", s);
     }, true},
    {"procs", "N", "cap on the processes and threads of the run (default 128; 0: no cap)",
     [](const char* s, int) { cap_option("procs", s, &g_caps.procs, 0); }, true},
    {"files", "N", "cap on each process's open descriptors (default 1024; 0: no cap)",
     [](const char* s, int) { cap_option("files", s, &g_caps.files, 16); }, true},
    {"cpu", "SECONDS", "cap on the processor time of the whole run (default 600;\n"
                       "0: no cap); reaching it ends the run with status 152",
     [](const char* s, int) { cap_option("cpu", s, &g_caps.cpu, 0); }, true},
    {"fsize", "SIZE", "cap on the size of any file the program writes (default 1G;\n"
                      "0: no cap)",
     [](const char* s, int) {
         if (!parse_size(s, &g_caps.fsize) || (g_caps.fsize && g_caps.fsize < (1 << 20)))
             die("bad --fsize %s (bytes with K, M or G, at least 1M; 0 for no cap)", s);
     }, true},
    {"allow-weaker", "NAMES", "run although this kernel cannot give the named guarantees (proc,\n"
                              "truncate, metadata or all, comma-separated), each named in a warning",
     [](const char* s, int) {
         g_allow_weaker = s;
         check_weaker_names(g_allow_weaker.c_str(), "--allow-weaker");
     }, true},
    {"write", "DIR", "let the program create and change files in DIR, a folder inside\n"
                     "the root (as a root given with --root is); may be repeated",
     [](const char* s, int) { g_write.push_back(s); }, false},
    {"unconfined", nullptr, "run without the confinement (see README: the program can then\n"
                            "reach everything this user can)",
     [](const char*, int) { g_unconfined = true; }, true},
    // Set by norvane-run for the norvane-run of another image of its run.
    {"confined", nullptr, nullptr, [](const char*, int) { g_inherited = true; }, false},
    {"env-fd", "N", nullptr,
     [](const char* s, int) {
         uint64_t v;
         if (!parse_count(s, &v) || v > INT_MAX) die("bad --env-fd %s", s);
         g_env_fd = (int)v;
     }, false},
    // Set by norvane-run when it hands the run's first process to the other
    // runner: what the supervisor made for the run.
    {"supervised", "FLAGS", nullptr,
     [](const char* s, int) {
         g_split = g_opt.supervised = g_opt.trace_head_written = true;
         g_side.user_ns = strchr(s, 'u'), g_side.pid_ns = strchr(s, 'p'), g_side.procs_capped = strchr(s, 'c');
     }, false},
    // The supervisor's screenshot socket, for the run's later images.
    {"shot-fd", "N", nullptr,
     [](const char* s, int) {
         uint64_t v;
         if (!parse_count(s, &v) || v < 200 || fcntl((int)v, F_GETFD) < 0) die("bad --shot-fd %s", s);
         g_opt.shot_fd = (int)v;
     }, false},
};
// clang-format on

}  // namespace

const OptionTable confine_options = option_table(rows);

std::string confine_features() {
    std::string out;
    int abi = landlock_abi();
    static const char* const ADDS[] = {"", "files", "+ moves between folders", "+ truncation", "+ TCP",
                                       "+ device requests", "+ signal and abstract-socket scoping"};
    if (abi == 0) out += "Landlock: not available\n";
    else {
        out += "Landlock: ABI " + std::to_string(abi) + " (";
        for (int k = 1; k <= std::min(abi, 6); k++) out += std::string(k > 1 ? " " : "") + ADDS[k];
        out += ")\n";
    }
    struct seccomp_notif_sizes sizes;
    bool notify = syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes) == 0;
    out += std::string("seccomp: filter") + (notify ? ", user notification" : "") + "\n";
    out += std::string("user namespaces for users other than root: ") + (userns_for_users() ? "yes" : "no") + "\n";
    if (const char* e = getenv("NORVANE_RUN_ALLOW_WEAKER")) out += std::string("NORVANE_RUN_ALLOW_WEAKER=") + e + "\n";
    return out;
}

namespace {

// Every descriptor but 0, 1, 2 and those in keep closed: the run holds
// nothing it was given (folders, files, sockets of the user's).
void close_inherited(std::vector<int> keep) {
    std::sort(keep.begin(), keep.end());
    unsigned from = 3;
    for (int k : keep) {
        if (k < (int)from) continue;
        if ((unsigned)k > from) syscall(SYS_close_range, from, (unsigned)k - 1, 0);
        from = (unsigned)k + 1;
    }
    syscall(SYS_close_range, from, ~0U, 0);
}

}  // namespace

void confine_split() {
    if (g_caps.mem == ~0ULL) g_caps.mem = (uint64_t)sysconf(_SC_PHYS_PAGES) * (uint64_t)sysconf(_SC_PAGESIZE) / 4;
    if (g_unconfined || g_inherited || g_split) return;
    if (const char* e = getenv("NORVANE_RUN_ALLOW_WEAKER")) check_weaker_names(e, "NORVANE_RUN_ALLOW_WEAKER");
    if (!screenshot_option_ok()) exit(1);
    // The run's /tmp is made here, so that the supervisor removes it however
    // the run ends (its first process killed too).
    root_tmp_init();
    RunCaps caps;
    caps.mem = g_caps.mem, caps.cpu = g_caps.cpu, caps.procs = g_caps.procs;
    g_side = supervise(caps, !test_no_userns());
    g_split = true;
}

std::vector<std::string> first_process_argv(char** argv) {
    std::vector<std::string> out = {argv[0]};
    if (!g_split) {
        for (char** a = argv + 1; *a; a++) out.push_back(*a);
        return out;
    }
    if (g_side.user_ns) {
        // The capabilities of the user namespace the supervisor made are
        // kept across the exec (ambient): the other runner still has to make
        // its mount namespace and mount /proc. Dropped with the rest later.
        struct __user_cap_header_struct h = {_LINUX_CAPABILITY_VERSION_3, 0};
        struct __user_cap_data_struct d[2] = {};
        if (syscall(SYS_capget, &h, d) == 0) {
            for (auto& k : d) k.inheritable = k.permitted;
            if (syscall(SYS_capset, &h, d) == 0)
                for (int c = 0; c <= 63; c++)
                    if ((d[c / 32].permitted >> (c % 32) & 1) && prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, c, 0, 0) != 0 &&
                        errno == EINVAL)
                        break;
        }
    }
    // The run's /tmp goes on with the first process into the other runner.
    std::string tmp = root_tmp_handover();
    if (!tmp.empty()) putenv(strdup(tmp.c_str()));
    for (std::string& o : given_options({"trace", "serial", "supervised", "shot-fd"})) out.push_back(o);
    out.insert(out.end(), {"--supervised", std::string(g_side.user_ns ? "u" : "") + (g_side.pid_ns ? "p" : "") +
                                               (g_side.procs_capped ? "c" : "") + "-"});
    if (g_opt.trace_fd > 2) out.insert(out.end(), {"--trace", "/proc/self/fd/" + std::to_string(g_opt.trace_fd)});
    else if (g_opt.trace_fd == 2) out.insert(out.end(), {"--trace", "-"});
    if (g_opt.serial_fd >= 0) out.insert(out.end(), {"--serial", "/proc/self/fd/" + std::to_string(g_opt.serial_fd)});
    else if (g_opt.serial_path) out.insert(out.end(), {"--serial", g_opt.serial_path});
    if (g_opt.shot_fd >= 0) out.insert(out.end(), {"--shot-fd", std::to_string(g_opt.shot_fd)});
    out.push_back("--");
    for (int i = g_image_arg; argv[i]; i++) out.push_back(argv[i]);
    return out;
}

void confine_start() {
    if (g_unconfined) {
        // No supervisor: the files named on the command line are opened here
        // (no link followed), for the whole run; another image of the run
        // gets them by descriptor. The caps still hold, but per process.
        if (g_opt.trace_path) {
            int fd = open_output(g_opt.trace_path, false);
            if (fd < 0)
                die("cannot open the trace file %s: %s", g_opt.trace_path,
                    fd == -ELOOP ? "a symbolic link (refused)" : strerror(-fd));
            g_opt.trace_fd = keep_fd(fd);
        }
        if (g_opt.serial_path) {
            int fd = inherited_fd(g_opt.serial_path);
            if (fd < 0) fd = open_output(g_opt.serial_path, false);
            if (fd >= 0) g_opt.serial_fd = fd >= 200 ? fd : keep_fd(fd);
            else if (!g_inherited) {  // the run goes on; its serial calls get the error
                say("cannot open the serial file %s: %s", g_opt.serial_path,
                    fd == -ELOOP ? "a symbolic link (refused)" : strerror(-fd));
                g_opt.serial_err = -fd;
            }
        }
        g_trace_fd = g_opt.trace_fd > 2 ? g_opt.trace_fd : -1;
        g_serial_fd = g_opt.serial_fd;
        if (!g_inherited) {
            say("warning: --unconfined: the program can reach everything this user can");
            apply_limits();
            apply_file_limit();
        }
        return;
    }
    if (g_inherited) {
        // The supervisor's channels, by descriptor.
        if (!already_confined()) die("--confined is set by norvane-run for its own processes only");
        if (g_opt.serial_path) g_opt.serial_fd = inherited_fd(g_opt.serial_path);
        if (g_opt.serial_path && g_opt.serial_fd < 0) g_opt.serial_err = EBADF;
        g_trace_fd = g_opt.trace_fd > 2 ? g_opt.trace_fd : -1;
        g_serial_fd = g_opt.serial_fd, g_shot_fd = g_opt.shot_fd;
        g_opt.supervised = g_opt.trace_head_written = true;
        return;
    }
    std::string root = real_path(g_opt.root);
    if (root.empty()) die("root folder %s: %s", g_opt.root, strerror(errno));
    const uid_t uid = getuid();  // the user as the run knows it: the same inside its user namespace
    if (g_opt.serial_path && g_opt.serial_fd < 0 && !g_opt.serial_err) {  // handed over: by descriptor
        g_opt.serial_fd = inherited_fd(g_opt.serial_path);
        if (g_opt.serial_fd < 0) g_opt.serial_err = EBADF;  // the supervisor told why
    }
    if (g_caps.procs && uid == 0 && !g_side.procs_capped)
        die("cannot cap the processes of a run as root: no pids cgroup to use (--procs 0 runs without the cap)");
    const int abi = landlock_abi();
    if (abi == 0) missing("Landlock is not available in this kernel (Linux 5.13 or later, enabled as a security module)");
    g_trace_fd = g_opt.trace_fd > 2 ? g_opt.trace_fd : -1;
    g_serial_fd = g_opt.serial_fd, g_shot_fd = g_opt.shot_fd;
    std::vector<int> keep = root_held_fds();
    keep.insert(keep.end(), {g_trace_fd, g_serial_fd, g_shot_fd});
    close_inherited(keep);
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
    bool own_mounts = enter_namespaces(g_opt.display, uid);
    g_namespaces = own_mounts;
    if (g_caps.procs && uid != 0) {
        uint64_t n = own_mounts ? g_caps.procs : g_caps.procs + user_processes();
        set_limit(RLIMIT_NPROC, n, n, "processes");
    }
    // What the program may change: the root folder only when the user named
    // it (--root), and the folders given with --write.
    std::vector<std::string> writable = write_folders(root);
    if (own_mounts) own_mounts = make_mounts(writable);
    // Without mounts of its own (no user namespace) the host's files stay
    // writable as the user's: Landlock alone keeps the run off them, and
    // before ABI 3 it does not cover truncation.
    if (!own_mounts && abi < 3) weaker("truncate");
    // Without signal scoping the broker decides where a signal may go;
    // without mounts of the run's own, it makes the changes of files'
    // metadata (Landlock has no right for them), in the run's folders only.
    g_own_mounts = own_mounts;
    std::vector<std::string> owned = writable;
    if (!root_tmp_path().empty()) owned.push_back(root_tmp_path());
    if ((abi < SCOPE_ABI || !own_mounts) && !broker_start(getpid(), own_mounts ? std::vector<std::string>() : owned))
        missing("cannot start the process that checks the run's signals and file changes (seccomp user notification)");
    cpu_model();  // while the host's /proc is there
    if (!own_mounts || !fresh_proc()) weaker("proc");
    root_reopen();
    if (cwd[0]) (void)!chdir(cwd);  // onto the folders bound over it
    // Folders held open from before now lead to the host's writable mounts:
    // standard descriptors that are folders are opened again here.
    for (int fd = 0; fd <= 2; fd++) {
        struct stat st;
        char link[64], host[PATH_MAX];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        ssize_t n;
        if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || (n = readlink(link, host, sizeof host - 1)) <= 0) continue;
        host[n] = 0;
        int again = open(host, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (again < 0) again = open("/dev/null", O_RDONLY);
        dup2(again, fd);
        close(again);
    }
    apply_limits();
    drop_capabilities(uid);
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) missing("cannot set no-new-privileges");
    landlock(root, writable, abi);
    apply_file_limit();
    make_call_filter(g_opt.display, abi);
}

const std::vector<sock_filter>& confine_call_filter() { return g_call_filter; }

char** program_environment(char** envp) {
    if (g_env_fd < 0) {
        for (char** e = envp; e && *e; e++) g_program_env.push_back(*e);
        return envp;
    }
    std::string all;
    char buf[65536];
    ssize_t n;
    while ((n = pread(g_env_fd, buf, sizeof buf, (off_t)all.size())) > 0) all.append(buf, (size_t)n);
    close(g_env_fd);
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\0', at);
        if (end == std::string::npos) end = all.size();
        g_program_env.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    static std::vector<char*> ptrs;
    for (std::string& s : g_program_env) ptrs.push_back(strdup(s.c_str()));
    ptrs.push_back(nullptr);
    return ptrs.data();
}

std::vector<std::string> current_program_environment() { return g_program_env; }

std::string program_name(const char* image_path) {
    std::string img = real_path(image_path), root = real_path(g_opt.root);
    if (!img.empty() && !root.empty()) {
        std::string prefix = root == "/" ? "/" : root + "/";
        if (img.compare(0, prefix.size(), prefix) == 0) return "/" + img.substr(prefix.size());
    }
    std::string p = image_path;
    return p.substr(p.find_last_of('/') + 1);
}

std::vector<std::string> confine_exec_options() {
    std::vector<std::string> out = {"norvane-run"};
    for (std::string& o : passed_on_options()) out.push_back(o);
    if (g_trace_fd >= 0) out.insert(out.end(), {"--trace", "/proc/self/fd/" + std::to_string(g_trace_fd)});
    else if (g_opt.trace_fd == 2) out.insert(out.end(), {"--trace", "-"});
    if (g_serial_fd >= 0) out.insert(out.end(), {"--serial", "/proc/self/fd/" + std::to_string(g_serial_fd)});
    else if (g_opt.serial_path) out.insert(out.end(), {"--serial", g_opt.serial_path});
    if (g_shot_fd >= 0) out.insert(out.end(), {"--shot-fd", std::to_string(g_shot_fd)});
    if (!g_unconfined) out.push_back("--confined");
    return out;
}

std::vector<std::string> host_environment() {
    static const char* const KEEP[] = {"HOME=",
                                       "USER=",
                                       "LOGNAME=",
                                       "LANG=",
                                       "LC_",
                                       "TZ=",
                                       "TERM=",
                                       "DISPLAY=",
                                       "WAYLAND_DISPLAY=",
                                       "XAUTHORITY=",
                                       "XDG_RUNTIME_DIR=",
                                       "SDL_VIDEODRIVER="};
    std::vector<std::string> out;
    for (char** e = environ; e && *e; e++)
        for (const char* k : KEEP)
            if (!strncmp(*e, k, strlen(k)) && (k[strlen(k) - 1] == '=' || strchr(*e, '='))) {
                out.push_back(*e);
                break;
            }
    return out;
}

int environment_fd(const std::vector<std::string>& env) {
    // Never executable: the call filter allows no other memory file. Before
    // Linux 6.3 (no such flag) a nameless file in the run's /tmp (or a
    // writable root folder) instead.
    int fd = (int)syscall(SYS_memfd_create, "norvane-env", MFD_NOEXEC_SEAL_FLAG);
    if (fd < 0 && errno == EINVAL) {
        fd = root_open("/tmp", O_TMPFILE | O_RDWR, 0600);
        if (fd < 0) fd = openat(root_dirfd(), ".", O_TMPFILE | O_RDWR, 0600);
    }
    if (fd < 0) return -errno;
    std::string all;
    for (const std::string& s : env) all.append(s.c_str(), strlen(s.c_str()) + 1);
    if (write(fd, all.data(), all.size()) != (ssize_t)all.size()) {
        int e = errno;
        close(fd);
        return -e;
    }
    return fd;
}
