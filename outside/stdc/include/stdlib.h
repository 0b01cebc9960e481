/* The library's stdlib.h, and the pseudo-terminal calls. */
#include_next <stdlib.h>

#if !defined(NORVANE_STDC_STDLIB_H) && (__XSI_VISIBLE || __POSIX_VISIBLE >= 200112)
#define NORVANE_STDC_STDLIB_H
#ifdef __cplusplus
extern "C" {
#endif
/* Opens "/dev/ptmx" (ENOENT where the system has no pseudo-terminals). */
int posix_openpt(int flags);
int grantpt(int fd);
int unlockpt(int fd);
/* "/dev/pts/N" in one static buffer, overwritten by the next call. */
char* ptsname(int fd);
#ifdef __cplusplus
}
#endif
#endif
