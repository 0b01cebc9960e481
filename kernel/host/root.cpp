// The Norvane root folder and the program's descriptors. The host kernel
// resolves every path inside the root (openat2 with RESOLVE_IN_ROOT): "..",
// absolute paths and symbolic links stay inside it; nothing here inspects a
// path's components to confine it. Two names are the run's own, whatever the
// root holds: /tmp, a folder of the run's (in the host's temporary folder,
// removed at the run's end; paths below it resolve inside it the same way),
// and the devices /dev/null, zero, full, random, urandom and tty (the host's).
#include "host/root.h"
#include "host/folder.h"
#include "host/message.h"
#include "core/guestmem.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace {

int g_root = -1;
std::string g_root_path;  // the root's host path, to place a folder descriptor inside it
int g_tmp = -1;           // the run's /tmp
std::string g_tmp_path;
int g_tmp_parent = -1;  // the folder that holds it
std::string g_tmp_parent_path;
pid_t g_tmp_owner;  // the process that made it (and removes it)

// Per descriptor number: whether the program owns it. Any thread that runs
// program code (main, the window input thread) asks and changes it.
struct GuestFds {
    std::mutex mu;
    std::vector<bool> owned = {true, true, true};
} g_fds;

// Flags open(2) knows; openat2 refuses any other bit, open(2) ignores them.
constexpr uint64_t OPEN_FLAGS = O_ACCMODE | O_CREAT | O_EXCL | O_NOCTTY | O_TRUNC | O_APPEND | O_NONBLOCK | O_DSYNC |
                                FASYNC | O_DIRECT | O_LARGEFILE | O_DIRECTORY | O_NOFOLLOW | O_NOATIME | O_CLOEXEC |
                                O_SYNC | O_PATH | O_TMPFILE;
constexpr uint64_t PATH_ONLY_FLAGS = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// openat2 inside the root. Flags and mode are reduced to what open(2) would
// use, since openat2 rejects what open(2) silently ignores.
int resolve_from(int base, uint64_t resolve, const char* path, int flags, mode_t mode) {
    struct open_how how = {};
    how.flags = (uint64_t)(unsigned)flags & OPEN_FLAGS;
    if (how.flags & O_PATH) how.flags &= PATH_ONLY_FLAGS;
    if ((how.flags & O_CREAT) || (how.flags & O_TMPFILE) == O_TMPFILE) how.mode = mode & 07777;
    how.resolve = resolve | RESOLVE_NO_MAGICLINKS;
    for (int tries = 0;; tries++) {
        long fd = syscall(SYS_openat2, base, path, &how, sizeof how);
        if (fd >= 0) return (int)fd;
        // EAGAIN: a rename raced with "..": the kernel asks for a retry.
        if (errno != EAGAIN || tries == 8) return -errno;
    }
}

// After the leading slashes, path's first component is name: the rest after
// it (its slashes skipped; "." for none), or null.
const char* below(const char* path, const char* name) {
    while (*path == '/') path++;
    size_t n = strlen(name);
    if (strncmp(path, name, n) != 0 || (path[n] && path[n] != '/')) return nullptr;
    path += n;
    while (*path == '/') path++;
    return *path ? path : ".";
}

// The devices every program sees, opened as the host's own.
int open_device(const char* name, int flags, mode_t mode) {
    static const char* const DEVICES[] = {"null", "zero", "full", "random", "urandom", "tty"};
    for (const char* d : DEVICES) {
        if (strcmp(name, d) != 0) continue;
        std::string host = std::string("/dev/") + d;
        int fd = open(host.c_str(), (flags & ~O_CREAT) | O_CLOEXEC | (flags & O_PATH ? 0 : O_NOCTTY), mode);
        return fd < 0 ? -errno : fd;
    }
    return -ENOENT;
}

bool is_device(const char* path) {
    const char* name = below(path, "dev");
    if (!name || strchr(name, '/')) return false;
    for (const char* d : {"null", "zero", "full", "random", "urandom", "tty"})
        if (!strcmp(name, d)) return true;
    return false;
}

// A path from the root: the run's /tmp and devices first, then the root.
int resolve(const char* path, int flags, mode_t mode) {
    if (const char* rest = g_tmp >= 0 ? below(path, "tmp") : nullptr)
        return resolve_from(g_tmp, RESOLVE_IN_ROOT, rest, flags, mode);
    if (is_device(path)) return open_device(below(path, "dev"), flags, mode);
    return resolve_from(g_root, RESOLVE_IN_ROOT, path, flags, mode);
}

// Whether the folder dirfd lies inside the root, found by going up through
// ".." until the root (inside) or the top of the host's tree (outside). For
// folders too deep for their host path to be read.
bool inside_root(int dirfd) {
    struct stat root, at;
    if (fstat(g_root, &root) != 0) return false;
    int cur = fcntl(dirfd, F_DUPFD_CLOEXEC, 100);
    for (int depth = 0; cur >= 0 && depth < 65536; depth++) {
        if (fstat(cur, &at) != 0) break;
        if (at.st_dev == root.st_dev && at.st_ino == root.st_ino) {
            close(cur);
            return true;
        }
        int up = openat(cur, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat above;
        bool top = up < 0 || fstat(up, &above) != 0 || (above.st_dev == at.st_dev && above.st_ino == at.st_ino);
        close(cur);
        cur = top ? -1 : up;
        if (top && up >= 0) close(up);
    }
    if (cur >= 0) close(cur);
    return false;
}

// Where a folder descriptor of the program lies, as a path inside the root;
// EXDEV for a folder outside it (standard input given as a folder elsewhere,
// a folder moved out). The path found is resolved inside the root again, so
// it can only ever lead to a place inside.
int place_in_root(int dirfd, std::string* where) {
    char link[64], host[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    ssize_t n = readlink(link, host, sizeof host - 1);
    if (n < 0) return -errno;
    host[n] = 0;
    std::string p = host;
    if (p == g_root_path) {
        where->clear();
        return 0;
    }
    if (!g_tmp_path.empty() && p.compare(0, g_tmp_path.size(), g_tmp_path) == 0 &&
        (p.size() == g_tmp_path.size() || p[g_tmp_path.size()] == '/')) {
        *where = "tmp" + p.substr(g_tmp_path.size());
        return 0;
    }
    std::string prefix = g_root_path == "/" ? "/" : g_root_path + "/";
    if (p.compare(0, prefix.size(), prefix) != 0) return -EXDEV;
    *where = p.substr(prefix.size());
    return 0;
}

// The program's path at p, checked for its length as the host would.
int copy_path(const char* p, std::string* out) {
    int e = guest_text(p, out, PATH_MAX - 1);
    return e == -E2BIG ? -ENAMETOOLONG : e;
}

// Opens path (host memory) for the program, relative to its descriptor dirfd.
int open_in_root(int dirfd, const char* path, int flags, mode_t mode) {
    if (!path[0]) return -ENOENT;
    if (path[0] == '/' || dirfd == AT_FDCWD) return resolve(path, flags, mode);
    if (!guest_fd_ok(dirfd)) return -EBADF;
    struct stat st;
    if (fstat(dirfd, &st) != 0) return -errno;
    if (!S_ISDIR(st.st_mode)) return -ENOTDIR;
    std::string where;
    int e = place_in_root(dirfd, &where);
    std::string full = where.empty() ? std::string(path) : where + "/" + path;
    if (e == -ENAMETOOLONG || (e == 0 && full.size() >= PATH_MAX)) {
        // Too deep to name from the root: resolved from the folder itself, kept
        // beneath it. A path that must climb above it cannot be served here.
        if (!inside_root(dirfd)) return -EXDEV;
        int fd = resolve_from(dirfd, RESOLVE_BENEATH, path, flags, mode);
        return fd == -EXDEV ? -ENAMETOOLONG : fd;
    }
    if (e) return e;
    return resolve(full.c_str(), flags, mode);
}

}  // namespace

bool root_init(const char* dir) {
    int fd = open(dir, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        say("root folder %s: %s", dir, strerror(errno));
        return false;
    }
    // Kept clear of the low numbers, so the program's first open gets 3 as usual.
    g_root = fcntl(fd, F_DUPFD_CLOEXEC, 100);
    if (g_root < 0) g_root = fd;
    else close(fd);
    char link[64], host[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", g_root);
    ssize_t n = readlink(link, host, sizeof host - 1);
    if (n < 0) {
        say("root folder %s: cannot read its location: %s", dir, strerror(errno));
        return false;
    }
    g_root_path.assign(host, (size_t)n);
    int probe = resolve(".", O_PATH | O_CLOEXEC, 0);
    if (probe == -ENOSYS) {
        say("keeping programs inside the root folder needs openat2 (Linux 5.6 or later)");
        return false;
    }
    if (probe >= 0) close(probe);
    return true;
}

int root_dirfd() { return g_root; }

namespace {
// A run's /tmp handed over by the image this process ran before its exec
// (root_tmp_handover): taken when its two descriptors are the folders named.
bool adopt_tmp() {
    const char* h = getenv("NORVANE_RUN_TMP");
    if (!h) return false;
    std::string given = h;
    unsetenv("NORVANE_RUN_TMP");
    int fd, pfd, owns, at = 0;
    if (sscanf(given.c_str(), "%d,%d,%d,%n", &fd, &pfd, &owns, &at) != 3 || !at) return false;
    std::string path = given.substr((size_t)at), parent = path.substr(0, path.rfind('/'));
    auto names = [](int d, const std::string& want) {
        char link[64], host[PATH_MAX];
        snprintf(link, sizeof link, "/proc/self/fd/%d", d);
        ssize_t n = readlink(link, host, sizeof host - 1);
        return n > 0 && std::string(host, (size_t)n) == want;
    };
    if (path.find('/') == std::string::npos || !names(fd, path) || !names(pfd, parent)) return false;
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(pfd, F_SETFD, FD_CLOEXEC);
    g_tmp = fd;
    g_tmp_parent = pfd;
    g_tmp_path = path;
    g_tmp_parent_path = parent;
    g_tmp_owner = owns ? getpid() : 0;
    return true;
}
}  // namespace

std::string root_tmp_entry() {
    if (g_tmp < 0) return "";
    return "NORVANE_RUN_TMP=" + std::to_string(g_tmp) + "," + std::to_string(g_tmp_parent) + "," +
           (getpid() == g_tmp_owner ? "1," : "0,") + g_tmp_path;
}

void root_tmp_pass() {
    if (g_tmp < 0) return;
    fcntl(g_tmp, F_SETFD, 0);
    fcntl(g_tmp_parent, F_SETFD, 0);
}

std::string root_tmp_handover() {
    std::string entry = root_tmp_entry();
    root_tmp_pass();
    return entry;
}

void root_tmp_keep() {
    if (g_tmp < 0) return;
    fcntl(g_tmp, F_SETFD, FD_CLOEXEC);
    fcntl(g_tmp_parent, F_SETFD, FD_CLOEXEC);
}

namespace {
// Removes what the folder dirfd holds, depth first; stops at nothing.
void empty_folder(int dirfd) {
    int fd = openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return;
    }
    while (struct dirent* e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        if (unlinkat(fd, e->d_name, 0) == 0) continue;
        int sub = openat(fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        empty_folder(sub);
        close(sub);
        unlinkat(fd, e->d_name, AT_REMOVEDIR);
    }
    closedir(d);
}

// Removes the folders of earlier runs in parent (the runs' folder of this
// user) that no process holds any more: their norvane-run was killed
// outright. Every process of a run holds its folder's shared lock; a folder
// changed within the last minute stays too (a run of an older norvane-run,
// which took no lock, may still be using it).
void sweep_tmp(int parent) {
    int list = openat(parent, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list < 0) return;
    std::vector<std::string> runs;
    each_entry(list, [&](const char* name) {
        if (!strncmp(name, "run.", 4)) runs.push_back(name);
    });
    close(list);
    for (const std::string& name : runs) {
        int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &st) == 0 && st.st_mtime < time(nullptr) - 60) {
            empty_folder(fd);
            unlinkat(parent, name.c_str(), AT_REMOVEDIR);
        }
        close(fd);
    }
}
}  // namespace

// The runs' folders of one user lie in one folder of the user's own
// ($TMPDIR/norvane-run-<uid>, mode 0700), held open from before the
// confinement: a run removes its folder through it at its end, where the
// confinement leaves the host's temporary folder read-only.
bool root_tmp_init() {
    if (g_tmp >= 0) return true;  // made by the supervisor before the run's first process split off
    static bool tried;  // a reason it cannot be made is said once
    if (tried) return false;
    tried = true;
    if (adopt_tmp()) return true;
    const char* base = getenv("TMPDIR");
    if (!base || base[0] != '/') base = "/tmp";
    char parent[PATH_MAX];
    if ((size_t)snprintf(parent, sizeof parent, "%s/norvane-run-%u", base, (unsigned)getuid()) >= sizeof parent - 32) {
        say("TMPDIR %s is too long for the run's /tmp", base);
        return false;
    }
    if (mkdir(parent, 0700) != 0 && errno != EEXIST) {
        say("cannot make %s for the run's /tmp: %s", parent, strerror(errno));
        return false;
    }
    int pfd = open(parent, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (pfd < 0 || fstat(pfd, &st) != 0 || st.st_uid != getuid() || (st.st_mode & 077)) {
        say("%s is not a folder of this user's alone: the run's /tmp is the root's own", parent);
        if (pfd >= 0) close(pfd);
        return false;
    }
    sweep_tmp(pfd);
    std::string made;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 10; tries++) {
        made = std::string(parent) + "/run." + std::to_string(getpid()) + ".XXXXXX";
        if (!mkdtemp(&made[0])) {
            say("cannot make the run's temporary folder in %s: %s", parent, strerror(errno));
            close(pfd);
            return false;
        }
        fd = open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            say("cannot open the run's temporary folder %s: %s", made.c_str(), strerror(errno));
            rmdir(made.c_str());
            close(pfd);
            return false;
        }
        // Held as long as a process of the run is: another run's sweep leaves
        // it alone. One that took it between mkdtemp and here removed it.
        if (flock(fd, LOCK_SH) != 0 || fstat(fd, &st) != 0 || st.st_nlink == 0) close(fd), fd = -1;
    }
    if (fd < 0) {
        say("cannot hold the run's temporary folder in %s", parent);
        close(pfd);
        return false;
    }
    const char* path = made.c_str();
    g_tmp = fcntl(fd, F_DUPFD_CLOEXEC, 100);
    if (g_tmp < 0) g_tmp = fd;
    else close(fd);
    g_tmp_parent = fcntl(pfd, F_DUPFD_CLOEXEC, 100);
    if (g_tmp_parent < 0) g_tmp_parent = pfd;
    else close(pfd);
    g_tmp_path = path;
    g_tmp_parent_path = parent;
    g_tmp_owner = getpid();
    return true;
}

const std::string& root_tmp_path() { return g_tmp_path; }
const std::string& root_tmp_parent_path() { return g_tmp_parent_path; }
std::vector<int> root_held_fds() { return {g_root, g_tmp, g_tmp_parent}; }
void root_tmp_take() {
    if (g_tmp >= 0) g_tmp_owner = getpid();
}


void root_tmp_remove() {
    if (g_tmp < 0 || getpid() != g_tmp_owner) return;
    int fd = openat(g_tmp, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        empty_folder(fd);
        close(fd);
    }
    unlinkat(g_tmp_parent, g_tmp_path.c_str() + g_tmp_parent_path.size() + 1, AT_REMOVEDIR);
    close(g_tmp);
    close(g_tmp_parent);
    g_tmp = g_tmp_parent = -1;
}

void root_reopen() {
    int fd = open(g_root_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) die("root folder %s: cannot open it again: %s", g_root_path.c_str(), strerror(errno));
    dup3(fd, g_root, O_CLOEXEC);
    close(fd);
}

int root_open(const char* path, int flags, mode_t mode) { return root_openat(AT_FDCWD, path, flags, mode); }

int root_openat(int dirfd, const char* path, int flags, mode_t mode) {
    std::string p;
    if (int e = copy_path(path, &p)) return e;
    return open_in_root(dirfd, p.c_str(), flags, mode);
}

// A last component of ".", ".." or none (path "/") becomes "." in the folder
// that holds it: creating, removing or renaming it then fails as on Linux
// (EEXIST, EISDIR, EBUSY), and no call can reach the root's parent through it.
int root_parent(int dirfd, const char* path, char* leaf) {
    std::string copy;
    if (int e = copy_path(path, &copy)) return e;
    char p[PATH_MAX];
    strcpy(p, copy.c_str());
    size_t n = strlen(p);
    if (!n) return -ENOENT;
    while (n > 1 && p[n - 1] == '/') p[--n] = 0;
    char* slash = strrchr(p, '/');
    const char* name;
    const char* dir;
    if (!slash) {
        dir = ".";
        name = p;
    } else if (slash == p) {
        dir = "/";
        name = p + 1;
    } else {
        *slash = 0;
        dir = p;
        name = slash + 1;
    }
    if (!*name || !strcmp(name, ".") || !strcmp(name, "..")) name = ".";
    if (strlen(name) > NAME_MAX) return -ENAMETOOLONG;
    int fd = open_in_root(dirfd, dir, O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return fd;
    strcpy(leaf, name);
    return fd;
}

bool guest_fd_ok(int fd) {
    std::lock_guard<std::mutex> hold(g_fds.mu);
    return fd >= 0 && (size_t)fd < g_fds.owned.size() && g_fds.owned[fd];
}

void guest_fd_add(int fd) {
    if (fd < 0) return;
    std::lock_guard<std::mutex> hold(g_fds.mu);
    if ((size_t)fd >= g_fds.owned.size()) g_fds.owned.resize((size_t)fd + 1, false);
    g_fds.owned[fd] = true;
}

void guest_fd_remove(int fd) {
    std::lock_guard<std::mutex> hold(g_fds.mu);
    if (fd >= 0 && (size_t)fd < g_fds.owned.size()) g_fds.owned[fd] = false;
}
