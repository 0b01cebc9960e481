/* Opening files: open, openat, creat and their flags (Linux values). */
#ifndef NORVANE_NPOSIX_FCNTL_H
#define NORVANE_NPOSIX_FCNTL_H

#include <napi_types.h>
#include <nposix/sys/types.h>

NAPI_EXTERN_C_BEGIN

#define O_RDONLY 0
#define O_WRONLY 1
#define O_RDWR 2
#define O_ACCMODE 3
#define O_CREAT 0x40
#define O_EXCL 0x80
#define O_NOCTTY 0x100
#define O_TRUNC 0x200
#define O_APPEND 0x400
#define O_NONBLOCK 0x800
#define O_DSYNC 0x1000
#define O_DIRECTORY 0x10000
#define O_NOFOLLOW 0x20000
#define O_CLOEXEC 0x80000
#define O_SYNC 0x101000
#define O_PATH 0x200000
#define O_TMPFILE 0x410000

/* The current folder as a directory descriptor, and the *at flags. */
#define AT_FDCWD (-100)
#define AT_SYMLINK_NOFOLLOW 0x100
#define AT_REMOVEDIR 0x200
#define AT_SYMLINK_FOLLOW 0x400
#define AT_EMPTY_PATH 0x1000

/* The mode argument is read only when flags hold O_CREAT; otherwise 0644 is passed. */
int open(const char* path, int flags, ...);
int openat(int dirfd, const char* path, int flags, ...);
/* open(path, O_WRONLY | O_CREAT | O_TRUNC, mode) */
int creat(const char* path, unsigned int mode);

NAPI_EXTERN_C_END

#endif
