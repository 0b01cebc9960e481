// POSIX services: the Linux-numbered calls of the POSIX layer (and of the
// allocator), with their Linux meanings, serviced by the host kernel on the
// program's own descriptors and inside the Norvane root folder.
#include "core/image.h"
#include "host/root.h"
#include "core/guestmem.h"
#include "core/lifetime.h"
#include "core/service.h"
#include "host/output.h"

#include <fcntl.h>
#include <link.h>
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
#include <string>
#include <vector>

#include <sysno.h>

namespace {

int64_t result(long r) { return r < 0 ? -errno : r; }

// --- pseudo-terminals ------------------------------------------------------
// "/dev/ptmx" and "/dev/pts/N" lie outside the root: exactly these names lead
// to the host's devices, and "/dev/pts/N" only for a terminal whose master the
// program opened (not the user's own terminals).

std::map<int, int> g_masters;  // master descriptor -> terminal number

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
    for (auto& m : g_masters)
        if (m.second == n) return true;
    return false;
}

// Opens a path for the program: a terminal device or a name inside the root.
int open_guest(int dirfd, const char* path, int flags, mode_t mode) {
    std::string copy;
    if (int e = guest_text(path, &copy, PATH_MAX - 1)) return e == -E2BIG ? -ENAMETOOLONG : e;
    const char* p = copy.c_str();
    int n;
    if (!strcmp(p, "/dev/ptmx") || (pts_number(p, &n) && own_terminal(n))) {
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
    if (ioctl(fd, TIOCGPTN, &n) == 0) g_masters[fd] = n;
    return fd;
}

// --- files and metadata ----------------------------------------------------

int64_t sys_open(const uint64_t a[6]) { return adopt(open_guest(AT_FDCWD, (const char*)a[0], (int)a[1], (mode_t)a[2])); }

int64_t sys_openat(const uint64_t a[6]) {
    return adopt(open_guest((int)a[0], (const char*)a[1], (int)a[2], (mode_t)a[3]));
}

int64_t sys_close(const uint64_t a[6]) {
    int fd = (int)a[0];
    if (!guest_fd_ok(fd)) return -EBADF;
    guest_fd_remove(fd);
    g_masters.erase(fd);
    return result(close(fd));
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

int64_t sys_stat(const uint64_t a[6]) { return stat_at(AT_FDCWD, (const char*)a[0], a[1], false); }
int64_t sys_lstat(const uint64_t a[6]) { return stat_at(AT_FDCWD, (const char*)a[0], a[1], true); }

int64_t sys_fstat(const uint64_t a[6]) {
    int fd = (int)a[0];
    if (!guest_fd_ok(fd)) return -EBADF;
    return result(fstat(fd, (struct stat*)a[1]));
}

int64_t sys_newfstatat(const uint64_t a[6]) {
    int dirfd = (int)a[0], flags = (int)a[3];
    if (flags & ~(AT_SYMLINK_NOFOLLOW | AT_EMPTY_PATH | AT_NO_AUTOMOUNT)) return -EINVAL;
    std::string p;
    if (int e = guest_text((const char*)a[1], &p, PATH_MAX - 1)) return e == -E2BIG ? -ENAMETOOLONG : e;
    if (p.empty() && (flags & AT_EMPTY_PATH)) {  // the descriptor itself
        if (dirfd == AT_FDCWD) return result(fstatat(root_dirfd(), "", (struct stat*)a[2], AT_EMPTY_PATH));
        if (!guest_fd_ok(dirfd)) return -EBADF;
        return result(fstatat(dirfd, "", (struct stat*)a[2], AT_EMPTY_PATH));
    }
    return stat_at(dirfd, p.c_str(), a[2], flags & AT_SYMLINK_NOFOLLOW);
}

int64_t make_dir(int dirfd, const char* path, mode_t mode) {
    char leaf[NAME_MAX + 1];
    int parent = root_parent(dirfd, path, leaf);
    if (parent < 0) return parent;
    int64_t r = result(mkdirat(parent, leaf, mode));
    close(parent);
    return r;
}

int64_t sys_mkdir(const uint64_t a[6]) { return make_dir(AT_FDCWD, (const char*)a[0], (mode_t)a[1]); }
int64_t sys_mkdirat(const uint64_t a[6]) { return make_dir((int)a[0], (const char*)a[1], (mode_t)a[2]); }

// chmod follows a symbolic link inside the root: the file is opened there and
// changed through its descriptor's /proc name.
int64_t sys_chmod(const uint64_t a[6]) {
    int fd = open_guest(AT_FDCWD, (const char*)a[0], O_PATH | O_CLOEXEC, 0);
    if (fd < 0) return fd;
    char name[64];
    snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
    int64_t r = result(chmod(name, (mode_t)a[1]));
    close(fd);
    return r;
}

int64_t sys_fchmod(const uint64_t a[6]) {
    int fd = (int)a[0];
    if (!guest_fd_ok(fd)) return -EBADF;
    return result(fchmod(fd, (mode_t)a[1]));
}

int64_t sys_ftruncate(const uint64_t a[6]) {
    int fd = (int)a[0];
    if (!guest_fd_ok(fd)) return -EBADF;
    return result(ftruncate(fd, (off_t)a[1]));
}

// Call 78 is answered with the 64-bit record layout (type byte at offset 18).
int64_t sys_getdents(const uint64_t a[6]) {
    int fd = (int)a[0];
    if (!guest_fd_ok(fd)) return -EBADF;
    return result(syscall(SYS_getdents64, fd, a[1], (unsigned)a[2]));
}

// --- device control, multiplexing, vectored I/O -------------------------------

// Requests whose argument is a known record or number; any other (such as
// TIOCSTI, which types into the user's terminal) is refused as unknown.
bool ioctl_allowed(unsigned req) {
    switch (req) {
    case TCGETS: case TCSETS: case TCSETSW: case TCSETSF: case TCFLSH:
    case TIOCGWINSZ: case TIOCSWINSZ: case TIOCOUTQ: case FIONREAD: case FIONBIO:
    case TIOCGPTN: case TIOCSPTLCK: case TIOCGPTLCK:
        return true;
    default:
        return false;
    }
}

int64_t sys_ioctl(const uint64_t a[6]) {
    int fd = (int)a[0];
    unsigned req = (unsigned)a[1];  // the kernel reads 32 bits
    if (!guest_fd_ok(fd)) return -EBADF;
    if (!ioctl_allowed(req)) return -ENOTTY;
    if (fd <= 2) note_std_changed();  // shared with the user's shell: put back at the end
    return result(ioctl(fd, req, a[2]));
}

int64_t sys_readv(const uint64_t a[6]) {
    int fd = (int)a[0];
    if (!guest_fd_ok(fd)) return -EBADF;
    return result(syscall(SYS_readv, fd, a[1], (int)a[2]));
}

int64_t sys_writev(const uint64_t a[6]) {
    int fd = (int)a[0];
    if (!guest_fd_ok(fd)) return -EBADF;
    out_flush();  // console output waiting in norvane-run's buffer comes first
    return result(syscall(SYS_writev, fd, a[1], (int)a[2]));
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

int64_t sys_select(const uint64_t a[6]) {
    if (int64_t e = check_sets((int)a[0], a + 1)) return e;
    return result(syscall(SYS_select, (int)a[0], a[1], a[2], a[3], a[4]));
}

// The sixth argument is the {mask, length} record; the host kernel reads it.
int64_t sys_pselect6(const uint64_t a[6]) {
    if (int64_t e = check_sets((int)a[0], a + 1)) return e;
    return result(syscall(SYS_pselect6, (int)a[0], a[1], a[2], a[3], a[4], a[5]));
}

// Entries naming a descriptor that is not the program's report POLLNVAL, as a
// closed one does; the others are polled by the host.
int64_t sys_poll(const uint64_t a[6]) {
    uint64_t nfds = a[1];
    if (nfds > open_max()) return -EINVAL;
    std::vector<struct pollfd> fds(nfds), work;
    size_t bytes = nfds * sizeof(struct pollfd);
    if (guest_read(fds.data(), (const void*)a[0], bytes)) return -EFAULT;
    work = fds;
    int refused = 0;
    for (auto& p : work)
        if (p.fd >= 0 && !guest_fd_ok(p.fd)) p.fd = -1, refused++;
    int r = poll(work.data(), nfds, refused ? 0 : (int)a[2]);
    if (r < 0) return -errno;
    for (uint64_t i = 0; i < nfds; i++)
        fds[i].revents = work[i].fd == fds[i].fd ? work[i].revents : POLLNVAL;
    if (guest_write((void*)a[0], fds.data(), bytes)) return -EFAULT;
    return r + refused;
}

// --- memory ----------------------------------------------------------------
// Real mappings of the host. A fixed placement may not cover the image or
// norvane-run's own code and data, and norvane-run's own pages cannot be
// unmapped, protected or moved: EINVAL.

struct Range {
    uint64_t lo, hi;
};
std::vector<Range> g_self;

int add_object(struct dl_phdr_info* info, size_t, void*) {
    for (int i = 0; i < info->dlpi_phnum; i++) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        uint64_t lo = (info->dlpi_addr + ph.p_vaddr) & ~(uint64_t)4095;
        uint64_t hi = (info->dlpi_addr + ph.p_vaddr + ph.p_memsz + 4095) & ~(uint64_t)4095;
        g_self.push_back({lo, hi});
    }
    return 0;
}

// norvane-run's start-up stack (its arguments and environment live there),
// heap and the kernel's pages, from /proc/self/maps.
void add_special_mappings() {
    FILE* f = fopen("/proc/self/maps", "re");
    if (!f) return;
    char line[512];
    while (fgets(line, sizeof line, f)) {
        unsigned long lo, hi;
        if (sscanf(line, "%lx-%lx", &lo, &hi) == 2 &&
            (strstr(line, "[stack]") || strstr(line, "[heap]") || strstr(line, "[vdso]") || strstr(line, "[vvar]")))
            g_self.push_back({lo, hi});
    }
    fclose(f);
}

bool overlaps(uint64_t addr, uint64_t len, bool with_image) {
    if (g_self.empty()) {
        dl_iterate_phdr(add_object, nullptr);
        add_special_mappings();
    }
    uint64_t lo = addr & ~(uint64_t)4095, hi;
    if (__builtin_add_overflow(addr, len, &hi) || hi > ~(uint64_t)4095) return true;
    hi = (hi + 4095) & ~(uint64_t)4095;
    if (with_image && lo < g_image.hi && hi > g_image.lo) return true;
    for (const Range& r : g_self)
        if (lo < r.hi && hi > r.lo) return true;
    return false;
}

int64_t sys_mmap(const uint64_t a[6]) {
    int flags = (int)a[3], fd = (int)a[4];
    if (!(flags & MAP_ANONYMOUS) && !guest_fd_ok(fd)) return -EBADF;
    if ((flags & MAP_FIXED) && overlaps(a[0], a[1], true)) return -EINVAL;
    void* p = mmap((void*)a[0], a[1], (int)a[2], flags, fd, (off_t)a[5]);
    return p == MAP_FAILED ? -errno : (int64_t)p;
}

int64_t sys_munmap(const uint64_t a[6]) {
    if (overlaps(a[0], a[1], false)) return -EINVAL;
    return result(munmap((void*)a[0], a[1]));
}

int64_t sys_mprotect(const uint64_t a[6]) {
    if (overlaps(a[0], a[1], false)) return -EINVAL;
    return result(mprotect((void*)a[0], a[1], (int)a[2]));
}

int64_t sys_mremap(const uint64_t a[6]) {
    int flags = (int)a[3];
    if (overlaps(a[0], a[1], false)) return -EINVAL;
    if ((flags & MREMAP_FIXED) && overlaps(a[4], a[2], true)) return -EINVAL;
    void* p = mremap((void*)a[0], a[1], a[2], flags, (void*)a[4]);
    return p == MAP_FAILED ? -errno : (int64_t)p;
}

int64_t sys_mincore(const uint64_t a[6]) { return result(mincore((void*)a[0], a[1], (unsigned char*)a[2])); }

const Service rows[] = {
    {SYS_OPEN, "open", sys_open, "sxx---"},
    {SYS_CLOSE, "close", sys_close, "d-----"},
    {SYS_STAT, "stat", sys_stat, "sx----"},
    {SYS_FSTAT, "fstat", sys_fstat, "dx----"},
    {SYS_LSTAT, "lstat", sys_lstat, "sx----"},
    {SYS_POLL, "poll", sys_poll, "xud---"},
    {SYS_MMAP, "mmap", sys_mmap, "xuxxdx"},
    {SYS_MPROTECT, "mprotect", sys_mprotect, "xux---"},
    {SYS_MUNMAP, "munmap", sys_munmap, "xu----"},
    {SYS_IOCTL, "ioctl", sys_ioctl, "dxx---"},
    {SYS_READV, "readv", sys_readv, "dxd---"},
    {SYS_WRITEV, "writev", sys_writev, "dxd---"},
    {SYS_SELECT, "select", sys_select, "dxxxx-"},
    {SYS_MREMAP, "mremap", sys_mremap, "xuuxx-"},
    {SYS_MINCORE, "mincore", sys_mincore, "xux---"},
    {SYS_FTRUNCATE, "ftruncate", sys_ftruncate, "dd----"},
    {SYS_GETDENTS, "getdents", sys_getdents, "dxu---"},
    {SYS_MKDIR, "mkdir", sys_mkdir, "sx----"},
    {SYS_CHMOD, "chmod", sys_chmod, "sx----"},
    {SYS_FCHMOD, "fchmod", sys_fchmod, "dx----"},
    {SYS_OPENAT, "openat", sys_openat, "dsxx--"},
    {SYS_MKDIRAT, "mkdirat", sys_mkdirat, "dsx---"},
    {SYS_NEWFSTATAT, "newfstatat", sys_newfstatat, "dsxx--"},
    {SYS_PSELECT6, "pselect6", sys_pselect6, "dxxxxx"},
};

}  // namespace

SERVICE_FAMILY(posix_family, "posix", rows);
