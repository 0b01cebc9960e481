// POSIX services: the Linux-numbered calls of the POSIX layer (and of the
// allocator), with their Linux meanings, serviced by the host kernel on the
// program's own descriptors and inside the Norvane root folder.
#include "core/image.h"
#include "host/root.h"
#include "core/guestmap.h"
#include "core/guestmem.h"
#include "core/lifetime.h"
#include "core/service.h"
#include "host/output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <sysno.h>

namespace {

int64_t result(long r) { return r < 0 ? -errno : r; }

// --- pseudo-terminals ------------------------------------------------------
// "/dev/ptmx" and "/dev/pts/N" lie outside the root: exactly these names lead
// to the host's devices, and "/dev/pts/N" only for a terminal whose master the
// program opened (not the user's own terminals).

// The terminal masters the program opened: master descriptor -> terminal number.
struct Masters {
    std::mutex mu;
    std::map<int, int> by_fd;
} g_masters;

bool pts_number(const char* p, int* n) {
    if (strncmp(p, "/dev/pts/", 9) != 0) return false;
    p += 9;
    if (*p < '0' || *p > '9' || (*p == '0' && p[1])) return false;
    long v = 0;
    for (; *p; p++) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
        if (v > INT_MAX) return false;
    }
    *n = (int)v;
    return true;
}

bool own_terminal(int n) {
    std::lock_guard<std::mutex> hold(g_masters.mu);
    for (auto& m : g_masters.by_fd)
        if (m.second == n) return true;
    return false;
}

// Opens a path for the program: a terminal device or a name inside the root.
int open_guest(int dirfd, const char* path, int flags, mode_t mode) {
    std::string copy;
    if (int e = guest_text(path, &copy, PATH_MAX - 1)) return e == -E2BIG ? -ENAMETOOLONG : e;
    const char* p = copy.c_str();
    int n;
    // Only an open for reading and writing reaches a terminal device: a path
    // descriptor (stat, chmod), creation or truncation stays inside the root.
    constexpr int DEVICE_FLAGS = O_ACCMODE | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    bool device_open = (flags & O_ACCMODE) == O_RDWR && !(flags & ~(DEVICE_FLAGS | 0100000 /* O_LARGEFILE */));
    if (device_open && (!strcmp(p, "/dev/ptmx") || (pts_number(p, &n) && own_terminal(n)))) {
        int fd = open(p, flags, mode);
        return fd < 0 ? -errno : fd;
    }
    return root_openat(dirfd, p, flags, mode);
}

// A descriptor the program now owns; a new terminal master is remembered.
int64_t adopt(int fd) {
    if (fd < 0) return fd;
    guest_fd_add(fd);
    int n;
    if (ioctl(fd, TIOCGPTN, &n) == 0) {
        std::lock_guard<std::mutex> hold(g_masters.mu);
        g_masters.by_fd[fd] = n;
    }
    return fd;
}

// --- files and metadata ----------------------------------------------------

Errno sys_open(GuestStr path, OpenFlags flags, Mode mode) {
    return adopt(open_guest(AT_FDCWD, path.p, (int)flags.v, (mode_t)mode.v));
}

Errno sys_openat(int dirfd, GuestStr path, OpenFlags flags, Mode mode) {
    return adopt(open_guest(dirfd, path.p, (int)flags.v, (mode_t)mode.v));
}

Errno sys_close(Fd fd) {
    guest_fd_remove(fd.n);
    {
        std::lock_guard<std::mutex> hold(g_masters.mu);
        g_masters.by_fd.erase(fd.n);
    }
    return result(close(fd.n));
}

// stat and lstat: the file is opened (as a path only) inside the root, then
// its descriptor is asked, so a symbolic link is followed inside the root too.
int64_t stat_at(int dirfd, const char* path, uint64_t buf, bool nofollow) {
    int fd = open_guest(dirfd, path, O_PATH | O_CLOEXEC | (nofollow ? O_NOFOLLOW : 0), 0);
    if (fd < 0) return fd;
    int64_t r = result(fstatat(fd, "", (struct stat*)buf, AT_EMPTY_PATH));
    close(fd);
    return r;
}

Errno sys_stat(GuestStr path, Bits buf) { return stat_at(AT_FDCWD, path.p, buf.v, false); }
Errno sys_lstat(GuestStr path, Bits buf) { return stat_at(AT_FDCWD, path.p, buf.v, true); }
Errno sys_fstat(Fd fd, Bits buf) { return result(fstat(fd.n, (struct stat*)buf.v)); }

Errno sys_newfstatat(int dirfd, GuestStr path, Bits buf, Bits flags_arg) {
    int flags = (int)flags_arg.v;
    if (flags & ~(AT_SYMLINK_NOFOLLOW | AT_EMPTY_PATH | AT_NO_AUTOMOUNT)) return -EINVAL;
    std::string p;
    if (int e = guest_text(path.p, &p, PATH_MAX - 1)) return e == -E2BIG ? -ENAMETOOLONG : e;
    if (p.empty() && (flags & AT_EMPTY_PATH)) {  // the descriptor itself
        if (dirfd == AT_FDCWD) return result(fstatat(root_dirfd(), "", (struct stat*)buf.v, AT_EMPTY_PATH));
        if (!guest_fd_ok(dirfd)) return -EBADF;
        return result(fstatat(dirfd, "", (struct stat*)buf.v, AT_EMPTY_PATH));
    }
    return stat_at(dirfd, p.c_str(), buf.v, flags & AT_SYMLINK_NOFOLLOW);
}

int64_t make_dir(int dirfd, const char* path, mode_t mode) {
    char leaf[NAME_MAX + 1];
    int parent = root_parent(dirfd, path, leaf);
    if (parent < 0) return parent;
    int64_t r = result(mkdirat(parent, leaf, mode));
    close(parent);
    return r;
}

Errno sys_mkdir(GuestStr path, Mode mode) { return make_dir(AT_FDCWD, path.p, (mode_t)mode.v); }
Errno sys_mkdirat(int dirfd, GuestStr path, Mode mode) { return make_dir(dirfd, path.p, (mode_t)mode.v); }

// chmod follows a symbolic link inside the root: the file is opened there and
// changed through its descriptor's /proc name.
Errno sys_chmod(GuestStr path, Mode mode) {
    int fd = open_guest(AT_FDCWD, path.p, O_PATH | O_CLOEXEC, 0);
    if (fd < 0) return fd;
    char name[64];
    snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
    int64_t r = result(chmod(name, (mode_t)mode.v));
    close(fd);
    return r;
}

Errno sys_fchmod(Fd fd, Mode mode) { return result(fchmod(fd.n, (mode_t)mode.v)); }
Errno sys_ftruncate(Fd fd, int64_t length) { return result(ftruncate(fd.n, (off_t)length)); }

// Call 78 is answered with the 64-bit record layout (type byte at offset 18).
Errno sys_getdents(Fd fd, Bits buf, uint64_t size) {
    return result(syscall(SYS_getdents64, fd.n, buf.v, (unsigned)size));
}

// --- device control, multiplexing, vectored I/O -------------------------------

// Requests whose argument is a known record or number; any other (such as
// TIOCSTI, which types into the user's terminal) is refused as unknown.
bool ioctl_allowed(unsigned req) {
    switch (req) {
    case TCGETS:
    case TCSETS:
    case TCSETSW:
    case TCSETSF:
    case TCFLSH:
    case TIOCGWINSZ:
    case TIOCSWINSZ:
    case TIOCOUTQ:
    case FIONREAD:
    case FIONBIO:
    case TIOCGPTN:
    case TIOCSPTLCK:
    case TIOCGPTLCK: return true;
    default: return false;
    }
}

Errno sys_ioctl(Fd fd, IoctlReq request, Bits arg) {
    unsigned req = (unsigned)request.v;  // the kernel reads 32 bits
    if (!ioctl_allowed(req)) return -ENOTTY;
    if (fd.n <= 2) note_std_changed();  // shared with the user's shell: put back at the end
    return result(ioctl(fd.n, req, arg.v));
}

Errno sys_lseek(Fd fd, int64_t offset, int whence) { return result(lseek(fd.n, (off_t)offset, whence)); }

Errno sys_readv(Fd fd, Bits iov, int count) { return result(syscall(SYS_readv, fd.n, iov.v, count)); }

Errno sys_writev(Fd fd, Bits iov, int count) {
    out_flush();  // console output waiting in norvane-run's buffer comes first
    return result(syscall(SYS_writev, fd.n, iov.v, count));
}

size_t open_max() {
    struct rlimit rl;
    return getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY ? rl.rlim_cur : 1 << 20;
}

// A set naming a descriptor that is not the program's makes select fail with
// EBADF, as for a closed one.
int64_t check_sets(int nfds, const uint64_t sets[3]) {
    if (nfds < 0) return -EINVAL;
    size_t n = std::min((size_t)nfds, open_max());
    std::vector<uint64_t> words((n + 63) / 64);
    for (int s = 0; s < 3; s++) {
        if (!sets[s] || words.empty()) continue;
        if (guest_read(words.data(), (const void*)sets[s], words.size() * 8)) return -EFAULT;
        for (size_t fd = 0; fd < n; fd++)
            if ((words[fd / 64] >> (fd % 64) & 1) && !guest_fd_ok((int)fd)) return -EBADF;
    }
    return 0;
}

// A wait that may last: the program's output shows meanwhile. `timeout` is
// the program's record of seconds and a fraction (null: no end).
void flush_before_wait(uint64_t timeout) {
    uint64_t t[2] = {1, 0};
    if (timeout && guest_read(t, (const void*)timeout, sizeof t)) return;  // the host call reports it
    if (t[0] || t[1]) out_flush();
}

Errno sys_select(int nfds, Bits r, Bits w, Bits e, Bits timeout) {
    uint64_t sets[3] = {r.v, w.v, e.v};
    if (int64_t bad = check_sets(nfds, sets)) return bad;
    flush_before_wait(timeout.v);
    return result(syscall(SYS_select, nfds, r.v, w.v, e.v, timeout.v));
}

// The sixth argument is the {mask, length} record; the host kernel reads it.
Errno sys_pselect6(int nfds, Bits r, Bits w, Bits e, Bits timeout, Bits mask) {
    uint64_t sets[3] = {r.v, w.v, e.v};
    if (int64_t bad = check_sets(nfds, sets)) return bad;
    flush_before_wait(timeout.v);
    return result(syscall(SYS_pselect6, nfds, r.v, w.v, e.v, timeout.v, mask.v));
}

// Entries naming a descriptor that is not the program's report POLLNVAL, as a
// closed one does; the others are polled by the host.
Errno sys_poll(GuestPtr<struct pollfd> list, uint64_t nfds, int timeout) {
    if (nfds > open_max()) return -EINVAL;
    std::vector<struct pollfd> fds(nfds), work;
    size_t bytes = nfds * sizeof(struct pollfd);
    if (guest_read(fds.data(), list.p, bytes)) return -EFAULT;
    work = fds;
    int refused = 0;
    for (auto& p : work)
        if (p.fd >= 0 && !guest_fd_ok(p.fd)) p.fd = -1, refused++;
    if (!refused && timeout) out_flush();  // a wait that may last: the program's output shows meanwhile
    int r = poll(work.data(), nfds, refused ? 0 : timeout);
    if (r < 0) return -errno;
    for (uint64_t i = 0; i < nfds; i++) fds[i].revents = work[i].fd == fds[i].fd ? work[i].revents : POLLNVAL;
    if (guest_write(list.p, fds.data(), bytes)) return -EFAULT;
    return r + refused;
}

// --- memory ----------------------------------------------------------------
// Real mappings of the host. The program may unmap, protect and move only its
// own mappings (core/guestmap.h) and places where nothing is mapped; a fixed
// placement may not cover the image either: EINVAL. norvane-run's own pages
// (its code and data, stacks, signal stacks, buffers) stay as they are.

bool over_image(uint64_t addr, uint64_t len) {
    uint64_t end;
    return __builtin_add_overflow(addr, len, &end) || (addr < g_image.hi && end > g_image.lo);
}

// A mapping made for the program is recorded as its own; one that cannot be
// recorded (no memory left) is not kept.
int64_t record(void* p, uint64_t len) {
    if (p == MAP_FAILED) return -errno;
    if (guest_map_add((uint64_t)p, len)) return (int64_t)p;
    munmap(p, len);
    return -ENOMEM;
}

Address sys_mmap(Bits addr, uint64_t len, Prot prot, MapFlags flags_arg, int fd, Bits offset) {
    int flags = (int)flags_arg.v;
    if (!(flags & MAP_ANONYMOUS) && !guest_fd_ok(fd)) return -EBADF;
    if ((flags & MAP_FIXED) && (over_image(addr.v, len) || !guest_map_may_change(addr.v, len))) return -EINVAL;
    return record(mmap((void*)addr.v, len, (int)prot.v, flags, fd, (off_t)offset.v), len);
}

Errno sys_munmap(Bits addr, uint64_t len) {
    if (!guest_map_may_change(addr.v, len)) return -EINVAL;
    if (munmap((void*)addr.v, len) != 0) return -errno;
    guest_map_remove(addr.v, len);
    return 0;
}

Errno sys_mprotect(Bits addr, uint64_t len, Prot prot) {
    if (!guest_map_may_change(addr.v, len)) return -EINVAL;
    return result(mprotect((void*)addr.v, len, (int)prot.v));
}

Address sys_mremap(Bits addr, uint64_t old_len, uint64_t new_len, Bits flags_arg, Bits new_addr) {
    int flags = (int)flags_arg.v;
    if (!guest_map_may_change(addr.v, old_len)) return -EINVAL;
    if ((flags & MREMAP_FIXED) && (over_image(new_addr.v, new_len) || !guest_map_may_change(new_addr.v, new_len)))
        return -EINVAL;
    void* p = mremap((void*)addr.v, old_len, new_len, flags, (void*)new_addr.v);
    if (p != MAP_FAILED && !(flags & MREMAP_DONTUNMAP)) guest_map_remove(addr.v, old_len);
    return record(p, new_len);
}

Errno sys_mincore(Bits addr, uint64_t len, Bits vec) {
    return result(mincore((void*)addr.v, len, (unsigned char*)vec.v));
}

const Service rows[] = {
    SERVICE(SYS_OPEN, "open", sys_open),
    SERVICE(SYS_CLOSE, "close", sys_close),
    SERVICE(SYS_STAT, "stat", sys_stat),
    SERVICE(SYS_FSTAT, "fstat", sys_fstat),
    SERVICE(SYS_LSTAT, "lstat", sys_lstat),
    SERVICE(SYS_POLL, "poll", sys_poll),
    SERVICE(SYS_LSEEK, "lseek", sys_lseek),
    SERVICE(SYS_MMAP, "mmap", sys_mmap),
    SERVICE(SYS_MPROTECT, "mprotect", sys_mprotect),
    SERVICE(SYS_MUNMAP, "munmap", sys_munmap),
    SERVICE(SYS_IOCTL, "ioctl", sys_ioctl),
    SERVICE(SYS_READV, "readv", sys_readv),
    SERVICE(SYS_WRITEV, "writev", sys_writev),
    SERVICE(SYS_SELECT, "select", sys_select),
    SERVICE(SYS_MREMAP, "mremap", sys_mremap),
    SERVICE(SYS_MINCORE, "mincore", sys_mincore),
    SERVICE(SYS_FTRUNCATE, "ftruncate", sys_ftruncate),
    SERVICE(SYS_GETDENTS, "getdents", sys_getdents),
    SERVICE(SYS_MKDIR, "mkdir", sys_mkdir),
    SERVICE(SYS_CHMOD, "chmod", sys_chmod),
    SERVICE(SYS_FCHMOD, "fchmod", sys_fchmod),
    SERVICE(SYS_OPENAT, "openat", sys_openat),
    SERVICE(SYS_MKDIRAT, "mkdirat", sys_mkdirat),
    SERVICE(SYS_NEWFSTATAT, "newfstatat", sys_newfstatat),
    SERVICE(SYS_PSELECT6, "pselect6", sys_pselect6),
};

}  // namespace

SERVICE_FAMILY(posix_family, "posix", rows);
