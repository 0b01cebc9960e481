/* Forced into each source of the C++ library's build: declarations of the
 * system layer's functions that the C library's headers give only for some
 * targets. */
#include <sys/stat.h>

#ifdef __cplusplus
extern "C" {
#endif
int lstat(const char* __restrict path, struct stat* __restrict buf);
#ifdef __cplusplus
}
#endif
