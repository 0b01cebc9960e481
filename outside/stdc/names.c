/* Removing and renaming files: the native file calls, whose failures are
 * negated Linux error numbers like the POSIX layer's. */
#include <errno.h>
#include <reent.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include "glue.h"

int unlink(const char* path) {
    NSTD_PATH(path);
    return (int)NSTD_CALL(SYS_DELETEFILE, path_at);
}

/* An empty folder only (ENOTEMPTY otherwise). */
int rmdir(const char* path) {
    NSTD_PATH(path);
    return (int)NSTD_CALL(SYS_REMOVEDIR, path_at);
}

/* A folder with rmdir, anything else with unlink. The library's reentrant
 * name is defined here too, so its own remove never joins the link. */
int remove(const char* path) {
    struct stat st;
    if (lstat(path, &st)) return -1;
    return S_ISDIR(st.st_mode) ? rmdir(path) : unlink(path);
}

int _remove_r(struct _reent* r, const char* path) {
    int saved = errno, result = remove(path);
    if (result) r->_errno = errno;
    errno = saved;
    return result;
}

/* Never replaces an existing file: the new name taken is EEXIST. */
int rename(const char* from, const char* to) {
    NSTD_PATH(from);
    NSTD_PATH(to);
    return (int)NSTD_CALL(SYS_RENAMEFILE, from_at, to_at);
}

int link(const char* from, const char* to) {
    (void)from, (void)to;
    errno = ENOSYS;
    return -1;
}
