/* Descriptors over the POSIX layer's calls: open (flags renumbered from the
 * library's fcntl.h to Linux's), close, read and write (one-piece readv and
 * writev), lseek, isatty. */
#include <errno.h>
#include <stdarg.h>
#include <unistd.h>
#include <fcntl.h>
#include <sys/types.h>
#include "glue.h"

/* Each row pairs a flag bit from the library's fcntl.h with the value Linux gives the same flag,
   written in octal. Linux's O_SYNC value includes its data-sync bit. */
static const struct {
    int lib_flag, linux_flag;
} open_flags[] = {
    {O_CREAT, 0100},     {O_EXCL, 0200},     {O_NOCTTY, 0400},       {O_TRUNC, 01000},      {O_APPEND, 02000},
    {O_NONBLOCK, 04000}, {O_SYNC, 04010000}, {O_DIRECTORY, 0200000}, {O_NOFOLLOW, 0400000}, {O_CLOEXEC, 02000000},
};

/* The access-mode bits are copied unchanged, and each table flag set in flags adds its Linux
   value. Library bits outside the table are dropped. For example, O_CREAT | O_TRUNC adds 0100 |
   01000 = 01100 to the access mode. */
static int linux_open_flags(int flags) {
    int out = flags & O_ACCMODE;
    for (unsigned i = 0; i < sizeof open_flags / sizeof open_flags[0]; i++)
        if (flags & open_flags[i].lib_flag) out |= open_flags[i].linux_flag;
    return out;
}

/* One buffer's base and length, passed as a vector of one entry to the vector read and write
   calls. */
struct piece {
    const void* base;
    size_t length;
};

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    /* The mode argument is read only when O_CREAT is set, since a caller without it passes none. */
    int mode = (flags & O_CREAT) ? va_arg(args, int) : 0;
    va_end(args);
    /* The macro declares path_at, the resolved path. When the path cannot be resolved, it returns
       -1 from open with errno already set. */
    NSTD_PATH(path);
    return (int)NSTD_CALL(SYS_OPEN, path_at, linux_open_flags(flags), mode);
}

int close(int fd) { return (int)NSTD_CALL(SYS_CLOSE, fd); }

_READ_WRITE_RETURN_TYPE read(int fd, void* buf, size_t n) {
    struct piece p = {buf, n};
    return NSTD_CALL(SYS_READV, fd, &p, 1);
}

_READ_WRITE_RETURN_TYPE write(int fd, const void* buf, size_t n) {
    struct piece p = {buf, n};
    return NSTD_CALL(SYS_WRITEV, fd, &p, 1);
}

off_t lseek(int fd, off_t offset, int whence) { return NSTD_CALL(SYS_LSEEK, fd, offset, whence); }

/* A terminal answers the terminal-settings request (TCGETS). */
int isatty(int fd) {
    char settings[64];
    /* The 64-byte buffer receives the terminal settings. Any failure other than a bad descriptor
       is reported as ENOTTY. */
    if (NSTD_CALL(SYS_IOCTL, fd, 0x5401, settings) < 0) {
        if (errno != EBADF) errno = ENOTTY;
        return 0;
    }
    return 1;
}

/* creat is open for writing with the file created and truncated, so the flags go through the same
   renumbering. */
int creat(const char* path, mode_t mode) { return open(path, O_WRONLY | O_CREAT | O_TRUNC, mode); }
