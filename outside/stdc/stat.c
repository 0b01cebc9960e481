/* stat and fstat: the POSIX layer answers with the Linux record, copied here
 * field by field into the library's struct stat. */
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <sys/stat.h>
#include <unistd.h>
#include "glue.h"

struct linux_stat {
    uint64_t dev, ino, nlink;
    uint32_t mode, uid, gid, pad0;
    uint64_t rdev;
    int64_t size, blksize, blocks;
    struct {
        int64_t sec, nsec;
    } atim, mtim, ctim;
    int64_t reserved[3];
};
_Static_assert(sizeof(struct linux_stat) == 144, "the Linux stat record is 144 bytes");
_Static_assert(offsetof(struct linux_stat, mode) == 24, "st_mode at 24");
_Static_assert(offsetof(struct linux_stat, size) == 48, "st_size at 48");
_Static_assert(offsetof(struct linux_stat, mtim) == 88, "st_mtim at 88");

static int convert(long r, const struct linux_stat* ls, struct stat* st) {
    if (r < 0) return -1;
    *st = (struct stat){0};
    st->st_dev = (dev_t)ls->dev;
    st->st_ino = (ino_t)ls->ino;
    st->st_mode = (mode_t)ls->mode; /* S_IF* and permission bits match Linux's */
    st->st_nlink = (nlink_t)ls->nlink;
    st->st_uid = (uid_t)ls->uid;
    st->st_gid = (gid_t)ls->gid;
    st->st_rdev = (dev_t)ls->rdev;
    st->st_size = (off_t)ls->size;
    st->st_atim = (struct timespec){ls->atim.sec, ls->atim.nsec};
    st->st_mtim = (struct timespec){ls->mtim.sec, ls->mtim.nsec};
    st->st_ctim = (struct timespec){ls->ctim.sec, ls->ctim.nsec};
    st->st_blksize = (blksize_t)ls->blksize;
    st->st_blocks = (blkcnt_t)ls->blocks;
    return 0;
}

int fstat(int fd, struct stat* st) {
    struct linux_stat ls;
    return convert(NSTD_CALL(SYS_FSTAT, fd, &ls), &ls, st);
}

int stat(const char* path, struct stat* st) {
    struct linux_stat ls;
    NSTD_PATH(path);
    return convert(NSTD_CALL(SYS_STAT, path_at, &ls), &ls, st);
}

int lstat(const char* path, struct stat* st) {
    struct linux_stat ls;
    NSTD_PATH(path);
    return convert(NSTD_CALL(SYS_LSTAT, path_at, &ls), &ls, st);
}

int mkdir(const char* path, mode_t mode) {
    NSTD_PATH(path);
    return (int)NSTD_CALL(SYS_MKDIR, path_at, mode);
}

int chmod(const char* path, mode_t mode) {
    NSTD_PATH(path);
    return (int)NSTD_CALL(SYS_CHMOD, path_at, mode);
}

int fchmod(int fd, mode_t mode) { return (int)NSTD_CALL(SYS_FCHMOD, fd, mode); }

/* Existence and the owner's permission bits (the program acts as the owner
 * of every file it can reach). */
int access(const char* path, int mode) {
    struct stat st;
    if (stat(path, &st)) return -1;
    if (mode & ~(R_OK | W_OK | X_OK)) return (int)__nstd_fail(EINVAL);
    if (((mode & R_OK) && !(st.st_mode & S_IRUSR)) || ((mode & W_OK) && !(st.st_mode & S_IWUSR)) ||
        ((mode & X_OK) && !(st.st_mode & S_IXUSR)))
        return (int)__nstd_fail(EACCES);
    return 0;
}

/* The system keeps no creation mask: files get the mode asked for. umask
 * records the mask and answers the previous one, as POSIX asks. */
static mode_t mask = 022;
mode_t umask(mode_t m) {
    mode_t old = mask;
    mask = m & 0777;
    return old;
}

/* Ownership is the running user's: no call changes it (EPERM for another
 * owner; -1 keeps one). */
int chown(const char* path, uid_t owner, gid_t group) {
    struct stat st;
    if (stat(path, &st)) return -1;
    if ((owner != (uid_t)-1 && owner != st.st_uid) || (group != (gid_t)-1 && group != st.st_gid))
        return (int)__nstd_fail(EPERM);
    return 0;
}
int lchown(const char* path, uid_t owner, gid_t group) { return chown(path, owner, group); }
int fchown(int fd, uid_t owner, gid_t group) {
    struct stat st;
    if (fstat(fd, &st)) return -1;
    if ((owner != (uid_t)-1 && owner != st.st_uid) || (group != (gid_t)-1 && group != st.st_gid))
        return (int)__nstd_fail(EPERM);
    return 0;
}

/* A descriptor's folder as the base: passed to the system; the current
 * folder (AT_FDCWD) as the other calls take it. */
int fstatat(int dirfd, const char* path, struct stat* st, int flags) {
    if (flags & ~AT_SYMLINK_NOFOLLOW) return (int)__nstd_fail(EINVAL);
    if (dirfd == AT_FDCWD || (path && path[0] == '/')) return flags ? lstat(path, st) : stat(path, st);
    struct linux_stat ls;
    return convert(NSTD_CALL(SYS_NEWFSTATAT, dirfd, path, &ls, flags ? 0x100 : 0), &ls, st);
}

int mkdirat(int dirfd, const char* path, mode_t mode) {
    if (dirfd == AT_FDCWD || (path && path[0] == '/')) return mkdir(path, mode);
    return (int)NSTD_CALL(SYS_MKDIRAT, dirfd, path, mode);
}

int mknod(const char* path, mode_t mode, dev_t dev) {
    (void)path, (void)mode, (void)dev;
    return (int)__nstd_fail(EPERM);
}
int mkfifo(const char* path, mode_t mode) { return mknod(path, mode | S_IFIFO, 0); }

/* No call sets a file's times (see utime). */
int utimensat(int dirfd, const char* path, const struct timespec times[2], int flags) {
    (void)times;
    struct stat st;
    if (fstatat(dirfd, path, &st, flags)) return -1;
    return (int)__nstd_fail(ENOSYS);
}
int futimens(int fd, const struct timespec times[2]) {
    (void)times;
    struct stat st;
    if (fstat(fd, &st)) return -1;
    return (int)__nstd_fail(ENOSYS);
}
