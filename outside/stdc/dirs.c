/* Directory streams over the POSIX layer's directory call (Linux's
 * getdents64 records), and the file system figures Norvane cannot give. */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdlib.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include "glue.h"

/* An open stream: the records of the last call in buf[pos, len). */
struct __norvane_dir {
    int fd;
    int pos, len;
    _Alignas(8) char buf[4096];
};

DIR* fdopendir(int fd) {
    DIR* d = calloc(1, sizeof *d);
    if (!d) {
        errno = ENOMEM;
        return NULL;
    }
    d->fd = fd;
    return d;
}

DIR* opendir(const char* path) {
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return NULL;
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd); /* first, so that the caller sees ENOMEM whatever close did */
        errno = ENOMEM;
    }
    return d;
}

int dirfd(DIR* d) { return d->fd; }

/* The smallest record: the fixed fields, a one-byte name and its end. */
#define MIN_RECORD ((int)offsetof(struct dirent, d_name) + 2)

/* A record the stream cannot hand out: EINVAL, and the stream stays on it. */
static struct dirent* bad_record(void) {
    errno = EINVAL;
    return NULL;
}

/* Null at the end (errno untouched) or on error (errno set). */
struct dirent* readdir(DIR* d) {
    if (!d) return bad_record();
    if (d->pos >= d->len) {
        long n = NSTD_CALL(SYS_GETDENTS, d->fd, d->buf, sizeof d->buf);
        if (n <= 0) return NULL;
        if (n > (long)sizeof d->buf) return bad_record();
        d->pos = 0;
        d->len = (int)n;
    }
    /* The record lies inside what was read, holds its fields and a name,
     * and the name ends inside the record. */
    int left = d->len - d->pos;
    if (left < MIN_RECORD) return bad_record();
    struct dirent* rec = (struct dirent*)(d->buf + d->pos);
    int reclen = rec->d_reclen;
    if (reclen < MIN_RECORD || reclen > left) return bad_record();
    int i = (int)offsetof(struct dirent, d_name);
    while (i < reclen && d->buf[d->pos + i]) i++;
    if (i == reclen) return bad_record();
    d->pos += reclen;
    return rec;
}

int closedir(DIR* d) {
    if (!d) {
        errno = EINVAL;
        return -1;
    }
    int r = close(d->fd);
    free(d);
    return r;
}

int statvfs(const char* restrict path, struct statvfs* restrict buf) {
    (void)path, (void)buf;
    errno = ENOSYS;
    return -1;
}

int fstatvfs(int fd, struct statvfs* buf) {
    (void)fd, (void)buf;
    errno = ENOSYS;
    return -1;
}
