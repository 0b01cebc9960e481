// POSIX files and metadata, pseudo-terminals and directory streams.
#include <sysgate.h>
#include <stdarg.h>
#include <stdio.h>
#include <liballoc/alloc.h>
#include <nposix/errno.h>
#include <nposix/syscall_ret.h>
#include <nposix/fcntl.h>
#include <nposix/unistd.h>
#include <nposix/stdlib.h>
#include <nposix/dirent.h>
#include <nposix/sys/stat.h>
#include <nposix/sys/ioctl.h>

// When flags lack O_CREAT no variable argument is read, so the system call still receives this
// value as the mode.
static const mode_t DEFAULT_MODE = 0644;

// The mode is a variable argument that exists only when the caller creates.
#define CREATE_MODE(flags, mode)   \
    mode_t mode = DEFAULT_MODE;    \
    if ((flags)&O_CREAT) {         \
        va_list ap;                \
        va_start(ap, flags);       \
        mode = va_arg(ap, mode_t); \
        va_end(ap);                \
    }

extern "C" int open(const char* path, int flags, ...) {
    // The macro's va_start names flags, so flags must stay the last named parameter of each
    // function that uses it.
    CREATE_MODE(flags, mode);
    return (int)__nerrmap(__nsys(SYS_OPEN, path, (int64_t)flags, mode));
}

extern "C" int openat(int dirfd, const char* path, int flags, ...) {
    CREATE_MODE(flags, mode);
    return (int)__nerrmap(__nsys(SYS_OPENAT, (int64_t)dirfd, path, (int64_t)flags, mode));
}

// O_CREAT is set, so open reads mode back as its variable argument.
extern "C" int creat(const char* path, unsigned int mode) { return open(path, O_WRONLY | O_CREAT | O_TRUNC, mode); }

extern "C" int stat(const char* path, struct stat* buf) { return (int)__nerrmap(__nsys(SYS_STAT, path, buf)); }
extern "C" int lstat(const char* path, struct stat* buf) { return (int)__nerrmap(__nsys(SYS_LSTAT, path, buf)); }
extern "C" int fstat(int fd, struct stat* buf) { return (int)__nerrmap(__nsys(SYS_FSTAT, (int64_t)fd, buf)); }

extern "C" int fstatat(int dirfd, const char* path, struct stat* buf, int flags) {
    return (int)__nerrmap(__nsys(SYS_NEWFSTATAT, (int64_t)dirfd, path, buf, (int64_t)flags));
}

extern "C" int mkdir(const char* path, mode_t mode) { return (int)__nerrmap(__nsys(SYS_MKDIR, path, mode)); }
extern "C" int mkdirat(int dirfd, const char* path, mode_t mode) {
    return (int)__nerrmap(__nsys(SYS_MKDIRAT, (int64_t)dirfd, path, mode));
}
extern "C" int chmod(const char* path, mode_t mode) { return (int)__nerrmap(__nsys(SYS_CHMOD, path, mode)); }
extern "C" int fchmod(int fd, mode_t mode) { return (int)__nerrmap(__nsys(SYS_FCHMOD, (int64_t)fd, mode)); }
extern "C" int ftruncate(int fd, off_t length) { return (int)__nerrmap(__nsys(SYS_FTRUNCATE, (int64_t)fd, length)); }

// A failing close must not hide why the truncation failed.
extern "C" int truncate(const char* path, off_t length) {
    // The length is set through a descriptor opened for writing; if the open fails, -1 returns
    // with open's errno.
    int fd = open(path, O_WRONLY);
    if (fd < 0) return -1;
    int r = ftruncate(fd, length);
    // The errno from ftruncate is kept here, because close may overwrite it before the return.
    int saved = errno;
    close(fd);
    if (r < 0) errno = saved;
    return r;
}

// Ownership is not kept: these test one argument and change nothing.
extern "C" int chown(const char* path, uid_t owner, gid_t group) {
    // Only a null path is refused; any other path reports success.
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    return 0;
}
extern "C" int lchown(const char* path, uid_t owner, gid_t group) { return chown(path, owner, group); }
extern "C" int fchown(int fd, uid_t owner, gid_t group) {
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    return 0;
}

// Every call reports success and no timestamp changes.
extern "C" int utimensat(int dirfd, const char* path, const struct timespec* times, int flags) { return 0; }

// --- pseudo-terminals ---------------------------------------------------

extern "C" int posix_openpt(int flags) { return open("/dev/ptmx", flags); }

// Only a negative descriptor is refused; any other descriptor reports success.
extern "C" int grantpt(int fd) {
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    return 0;
}

extern "C" int unlockpt(int fd) {
    // Passing zero through TIOCSPTLCK asks for the lock to be cleared.
    int unlock = 0;
    return ioctl(fd, TIOCSPTLCK, &unlock);
}

// One buffer is shared by all calls, so each ptsname call overwrites the last result. At 32 bytes
// it holds "/dev/pts/" plus any int and the terminator.
static char pts_name[32];

extern "C" char* ptsname(int fd) {
    int id = -1;
    if (ioctl(fd, TIOCGPTN, &id) < 0) return nullptr;
    // For example, id 3 gives "/dev/pts/3".
    snprintf(pts_name, sizeof pts_name, "/dev/pts/%d", id);
    return pts_name;
}

// --- directory streams --------------------------------------------------

extern "C" int getdents(int fd, struct dirent* dents, size_t size) {
    return (int)__nerrmap(__nsys(SYS_GETDENTS, (int64_t)fd, dents, size));
}

extern "C" DIR* opendir(const char* path) {
    int fd = open(path, O_DIRECTORY);
    if (fd < 0) return nullptr;
    // calloc leaves pos and len at zero, so the first readdir refills the buffer.
    DIR* d = (DIR*)calloc(1, sizeof(DIR));
    if (!d) {
        close(fd);  // first, so that the caller sees ENOMEM whatever close did
        errno = ENOMEM;
        return nullptr;
    }
    d->fd = fd;
    return d;
}

// A record the stream cannot hand out: EINVAL, and the stream stays on it.
static struct dirent* bad_record() {
    errno = EINVAL;
    return nullptr;
}

extern "C" struct dirent* readdir(DIR* dirp) {
    if (!dirp) return bad_record();
    if (dirp->pos >= dirp->len) {
        int n = getdents(dirp->fd, (struct dirent*)dirp->buf, sizeof dirp->buf);
        // Zero means the end of the directory and leaves errno alone; a negative count means
        // getdents has already set errno.
        if (n <= 0) return nullptr;
        if (n > (int)sizeof dirp->buf) return bad_record();  // more than the buffer holds
        dirp->pos = 0;
        dirp->len = n;
    }
    int reclen = __norvane_dirent_record(dirp->buf, dirp->pos, dirp->len);
    // A zero length means the record at pos cannot be handed out. pos is not advanced, so the next
    // call meets the same record.
    if (!reclen) return bad_record();
    // The record lives inside the stream's buffer, and the next refill overwrites it.
    struct dirent* rec = (struct dirent*)(dirp->buf + dirp->pos);
    dirp->pos += reclen;
    return rec;
}

extern "C" int closedir(DIR* dirp) {
    if (!dirp) {
        errno = EINVAL;
        return -1;
    }
    // The stream is freed even if close fails, and close's result is returned.
    int r = close(dirp->fd);
    free(dirp);
    return r;
}
