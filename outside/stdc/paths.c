#define _GNU_SOURCE
/* The current folder: the system has none of its own (a relative path starts
 * at the root), so the layer keeps one and joins relative paths to it before
 * they reach a call. getcwd, chdir, fchdir; realpath, readlink. */
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include "glue.h"

static char cwd[PATH_MAX] = "/";

long __nstd_fail(int error) {
    errno = error;
    return -1;
}

const char* __nstd_path(const char* path, char* buf) {
    if (!path) return __nstd_fail(EFAULT), NULL;
    if (path[0] == '/' || !strcmp(cwd, "/") || !path[0]) return path;
    size_t a = strlen(cwd), b = strlen(path);
    if (a + 1 + b >= PATH_MAX) return __nstd_fail(ENAMETOOLONG), NULL;
    memcpy(buf, cwd, a);
    buf[a] = '/';
    memcpy(buf + a + 1, path, b + 1);
    return buf;
}

/* path made absolute and lexical: "." and empty components dropped, ".."
 * takes one back (never above "/"). out holds PATH_MAX bytes. */
static int normalize(const char* path, char* out) {
    char joined[PATH_MAX];
    const char* p = __nstd_path(path, joined);
    if (!p) return -1;
    if (!p[0]) return (int)__nstd_fail(ENOENT);
    size_t n = 0;
    out[n++] = '/';
    while (*p) {
        while (*p == '/') p++;
        const char* end = strchrnul(p, '/');
        size_t len = (size_t)(end - p);
        if (len == 0 || (len == 1 && p[0] == '.')) {
        } else if (len == 2 && p[0] == '.' && p[1] == '.') {
            while (n > 1 && out[n - 1] != '/') n--;
            if (n > 1) n--;
        } else {
            if (n + (n > 1) + len >= PATH_MAX) return (int)__nstd_fail(ENAMETOOLONG);
            if (n > 1) out[n++] = '/';
            memcpy(out + n, p, len);
            n += len;
        }
        p = end;
    }
    out[n] = 0;
    return 0;
}

char* getcwd(char* buf, size_t size) {
    size_t n = strlen(cwd) + 1;
    if (!buf) {
        if (size && size < n) return __nstd_fail(ERANGE), NULL;
        buf = malloc(size > n ? size : n);
        if (!buf) return __nstd_fail(ENOMEM), NULL;
    } else if (size < n) {
        return __nstd_fail(size ? ERANGE : EINVAL), NULL;
    }
    memcpy(buf, cwd, n);
    return buf;
}

int chdir(const char* path) {
    char where[PATH_MAX];
    struct stat st;
    if (normalize(path, where) || stat(where, &st)) return -1;
    if (!S_ISDIR(st.st_mode)) return (int)__nstd_fail(ENOTDIR);
    strcpy(cwd, where);
    return 0;
}

/* A descriptor does not tell which folder it is. */
int fchdir(int fd) {
    struct stat st;
    if (fstat(fd, &st)) return -1;
    return (int)__nstd_fail(S_ISDIR(st.st_mode) ? ENOSYS : ENOTDIR);
}

/* The system has no call that reads a link: a path through a symbolic link
 * gives ENOSYS rather than a name that may be wrong; other paths are made
 * absolute and checked component by component. */
char* realpath(const char* path, char* resolved) {
    char where[PATH_MAX];
    if (normalize(path, where)) return NULL;
    size_t n = strlen(where);
    for (size_t i = 1; i <= n; i++) {
        if (where[i] != '/' && where[i]) continue;
        char keep = where[i];
        where[i] = 0;
        struct stat st;
        int bad = lstat(where, &st);
        if (!bad && S_ISLNK(st.st_mode)) bad = (int)__nstd_fail(ENOSYS);
        if (!bad && keep && !S_ISDIR(st.st_mode)) bad = (int)__nstd_fail(ENOTDIR);
        where[i] = keep;
        if (bad) return NULL;
    }
    if (!resolved) return strdup(where);
    return strcpy(resolved, where);
}

ssize_t readlink(const char* path, char* buf, size_t size) {
    (void)buf, (void)size;
    struct stat st;
    if (lstat(path, &st)) return -1;
    return __nstd_fail(S_ISLNK(st.st_mode) ? ENOSYS : EINVAL);
}

int symlink(const char* target, const char* path) {
    (void)target, (void)path;
    return (int)__nstd_fail(ENOSYS);
}
