/* Removing and renaming files: the native file calls, whose failures are
 * negated Linux error numbers like the POSIX layer's. */
#include <errno.h>
#include <stdio.h>
#include <unistd.h>
#include "glue.h"

int unlink(const char* path) { return (int)NSTD_CALL(SYS_DELETEFILE, path); }

/* Never replaces an existing file: the new name taken is EEXIST. */
int rename(const char* from, const char* to) { return (int)NSTD_CALL(SYS_RENAMEFILE, from, to); }

int link(const char* from, const char* to) {
    (void)from, (void)to;
    errno = ENOSYS;
    return -1;
}
