/* File metadata: struct stat as the kernel writes it, and the calls that read
 * or change metadata. */
#ifndef NORVANE_NPOSIX_SYS_STAT_H
#define NORVANE_NPOSIX_SYS_STAT_H

#include <napi_types.h>
#include <nposix/sys/types.h>
#include <nposix/sys/time.h>

NAPI_EXTERN_C_BEGIN

struct stat {
    int64_t st_dev;
    uint64_t st_ino;
    uint64_t st_nlink;
    int32_t st_mode;
    int32_t st_uid;
    int32_t st_gid;
    /* Fills bytes 36 to 39 after st_gid so st_rdev starts on its 8-byte boundary at 40, as the
       checks below require. */
    int32_t __gap;
    int64_t st_rdev;
    int64_t st_size;
    int64_t st_blksize;
    uint64_t st_blocks;
    struct timespec st_atim;
    struct timespec st_mtim;
    struct timespec st_ctim;
    /* The 24 trailing bytes run from 120 to 144, so the struct is as large as the record the
       kernel writes into buf. */
    char _pad[24];
};
/* A moved field stops the build; each offset follows from the one before, e.g. st_ctim at 104 is
   st_mtim's 88 plus the 16 bytes of a timespec. */
NAPI_LAYOUT(sizeof(struct stat) == 144, "stat is 144 bytes");
NAPI_LAYOUT(offsetof(struct stat, st_ino) == 8, "st_ino at 8");
NAPI_LAYOUT(offsetof(struct stat, st_nlink) == 16, "st_nlink at 16");
NAPI_LAYOUT(offsetof(struct stat, st_mode) == 24, "st_mode at 24");
NAPI_LAYOUT(offsetof(struct stat, st_uid) == 28, "st_uid at 28");
NAPI_LAYOUT(offsetof(struct stat, st_gid) == 32, "st_gid at 32");
NAPI_LAYOUT(offsetof(struct stat, st_rdev) == 40, "st_rdev at 40");
NAPI_LAYOUT(offsetof(struct stat, st_size) == 48, "st_size at 48");
NAPI_LAYOUT(offsetof(struct stat, st_blksize) == 56, "st_blksize at 56");
NAPI_LAYOUT(offsetof(struct stat, st_blocks) == 64, "st_blocks at 64");
NAPI_LAYOUT(offsetof(struct stat, st_atim) == 72, "st_atim at 72");
NAPI_LAYOUT(offsetof(struct stat, st_mtim) == 88, "st_mtim at 88");
NAPI_LAYOUT(offsetof(struct stat, st_ctim) == 104, "st_ctim at 104");
NAPI_LAYOUT(offsetof(struct stat, _pad) == 120, "_pad at 120");

/* These names give whole seconds only; the nanoseconds stay in each field's tv_nsec. */
#define st_atime st_atim.tv_sec
#define st_mtime st_mtim.tv_sec
#define st_ctime st_ctim.tv_sec

/* File types are values inside S_IFMT, not single bits: a socket's 0140000 shares the 0040000 bit
   with S_IFDIR, so test them with the S_IS macros below rather than with &. */
#define S_IFMT 0170000
#define S_IFSOCK 0140000
#define S_IFLNK 0120000
#define S_IFREG 0100000
#define S_IFBLK 0060000
#define S_IFDIR 0040000
#define S_IFCHR 0020000
#define S_IFIFO 0010000
/* The set-user-ID, set-group-ID and sticky bits sit above the three octal permission digits for
   owner, group and others. */
#define S_ISUID 04000
#define S_ISGID 02000
#define S_ISVTX 01000
#define S_IRWXU 0700
#define S_IRUSR 0400
#define S_IWUSR 0200
#define S_IXUSR 0100
#define S_IRWXG 070
#define S_IRGRP 040
#define S_IWGRP 020
#define S_IXGRP 010
#define S_IRWXO 07
#define S_IROTH 04
#define S_IWOTH 02
#define S_IXOTH 01

#define S_ISREG(m) (((m)&S_IFMT) == S_IFREG)
#define S_ISDIR(m) (((m)&S_IFMT) == S_IFDIR)
#define S_ISCHR(m) (((m)&S_IFMT) == S_IFCHR)
#define S_ISBLK(m) (((m)&S_IFMT) == S_IFBLK)
#define S_ISFIFO(m) (((m)&S_IFMT) == S_IFIFO)
#define S_ISLNK(m) (((m)&S_IFMT) == S_IFLNK)
#define S_ISSOCK(m) (((m)&S_IFMT) == S_IFSOCK)

/* utimensat's special nanosecond values. */
#define UTIME_NOW ((1L << 30) - 1L)
/* Both exceed 999999999, so neither can be a real nanosecond count: UTIME_NOW is 1073741823 and
   UTIME_OMIT 1073741822. */
#define UTIME_OMIT ((1L << 30) - 2L)

int stat(const char* path, struct stat* buf);
int lstat(const char* path, struct stat* buf);
int fstat(int fd, struct stat* buf);
int fstatat(int dirfd, const char* path, struct stat* buf, int flags);
int mkdir(const char* path, mode_t mode);
int mkdirat(int dirfd, const char* path, mode_t mode);
int chmod(const char* path, mode_t mode);
int fchmod(int fd, mode_t mode);
/* Reports success and changes nothing. */
int utimensat(int dirfd, const char* path, const struct timespec* times, int flags);

NAPI_EXTERN_C_END

#endif
