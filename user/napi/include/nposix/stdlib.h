/* Pseudo-terminal calls: posix_openpt, grantpt, unlockpt, ptsname. */
#ifndef NORVANE_NPOSIX_STDLIB_H
#define NORVANE_NPOSIX_STDLIB_H

#include <napi_types.h>

NAPI_EXTERN_C_BEGIN

/* Opens "/dev/ptmx"; flags must not hold O_CREAT (no mode is passed). */
int posix_openpt(int flags);
/* No kernel call: EBADF for a negative descriptor, otherwise success. */
int grantpt(int fd);
int unlockpt(int fd);
/* "/dev/pts/N" in one static buffer, overwritten by the next successful call. */
char* ptsname(int fd);

NAPI_EXTERN_C_END

#endif
