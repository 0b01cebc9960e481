/* Directory streams over the system's directory-listing call (getdents;
 * the records and their check are the runtime's, nposix/dirent_record.h),
 * and the file system figures Norvane cannot give. */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include "glue.h"

struct __nstd_dir {
    int fd;
    int pos, len; /* records of the last call in buf[0, len); the next at pos */
    long offset;  /* records handed out since the start (telldir) */
    char buf[4096];
};

DIR* fdopendir(int fd) {
    struct stat st;
    if (fstat(fd, &st)) return NULL;
    if (!S_ISDIR(st.st_mode)) return __nstd_fail(ENOTDIR), NULL;
    DIR* d = calloc(1, sizeof *d);
    if (!d) return __nstd_fail(ENOMEM), NULL;
    d->fd = fd;
    return d;
}

DIR* opendir(const char* path) {
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return NULL;
    DIR* d = fdopendir(fd);
    if (!d) {
        int saved = errno;
        close(fd);
        errno = saved;
    }
    return d;
}

int dirfd(DIR* d) { return d->fd; }

/* Null at the end (errno untouched) or on error. A record that does not fit
 * what the call returned gives EINVAL, and the stream stays on it. */
struct dirent* readdir(DIR* d) {
    if (!d) return __nstd_fail(EINVAL), NULL;
    if (d->pos >= d->len) {
        long n = NSTD_CALL(SYS_GETDENTS, d->fd, d->buf, sizeof d->buf);
        if (n <= 0) return NULL;
        if (n > (long)sizeof d->buf) return __nstd_fail(EINVAL), NULL;
        d->pos = 0;
        d->len = (int)n;
    }
    int reclen = __norvane_dirent_record(d->buf, d->pos, d->len);
    if (!reclen) return __nstd_fail(EINVAL), NULL;
    struct dirent* e = (struct dirent*)(d->buf + d->pos);
    d->pos += reclen;
    d->offset++;
    return e;
}

int readdir_r(DIR* d, struct dirent* entry, struct dirent** result) {
    int saved = errno;
    errno = 0;
    struct dirent* e = readdir(d);
    int error = errno;
    errno = saved;
    if (!e) {
        *result = NULL;
        return error;
    }
    memcpy(entry, e, e->d_reclen < sizeof *entry ? e->d_reclen : sizeof *entry);
    *result = entry;
    return 0;
}

void rewinddir(DIR* d) {
    lseek(d->fd, 0, SEEK_SET);
    d->pos = d->len = 0;
    d->offset = 0;
}

long telldir(DIR* d) { return d->offset; }

/* From the start, skipping as many records as telldir counted. */
void seekdir(DIR* d, long where) {
    rewinddir(d);
    while (d->offset < where && readdir(d)) {}
}

int closedir(DIR* d) {
    if (!d) return (int)__nstd_fail(EINVAL);
    int r = close(d->fd);
    free(d);
    return r;
}

int alphasort(const struct dirent** a, const struct dirent** b) { return strcoll((*a)->d_name, (*b)->d_name); }

int scandir(const char* path, struct dirent*** list, int (*keep)(const struct dirent*),
            int (*order)(const struct dirent**, const struct dirent**)) {
    DIR* d = opendir(path);
    if (!d) return -1;
    struct dirent** all = NULL;
    size_t n = 0, cap = 0;
    struct dirent* e;
    int saved = errno;
    errno = 0;
    while ((e = readdir(d))) {
        if (keep && !keep(e)) continue;
        if (n == cap) {
            cap = cap ? cap * 2 : 16;
            struct dirent** grown = realloc(all, cap * sizeof *all);
            if (!grown) break;
            all = grown;
        }
        if (!(all[n] = malloc(e->d_reclen))) break;
        memcpy(all[n++], e, e->d_reclen);
        errno = 0;
    }
    if (e || errno) {
        int error = e ? ENOMEM : errno;
        while (n) free(all[--n]);
        free(all);
        closedir(d);
        return (int)__nstd_fail(error);
    }
    closedir(d);
    errno = saved;
    if (order) qsort(all, n, sizeof *all, (int (*)(const void*, const void*))order);
    *list = all;
    return (int)n;
}

int statvfs(const char* restrict path, struct statvfs* restrict buf) {
    (void)path, (void)buf;
    return (int)__nstd_fail(ENOSYS);
}

int fstatvfs(int fd, struct statvfs* buf) {
    (void)fd, (void)buf;
    return (int)__nstd_fail(ENOSYS);
}
