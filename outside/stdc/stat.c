/* stat and fstat: the POSIX layer answers with the Linux record, copied here
 * field by field into the library's struct stat. */
#include <errno.h>
#include <stddef.h>
#include <sys/stat.h>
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
    return convert(NSTD_CALL(SYS_STAT, path, &ls), &ls, st);
}

int lstat(const char* path, struct stat* st) {
    struct linux_stat ls;
    return convert(NSTD_CALL(SYS_LSTAT, path, &ls), &ls, st);
}

int mkdir(const char* path, mode_t mode) { return (int)NSTD_CALL(SYS_MKDIR, path, mode); }
