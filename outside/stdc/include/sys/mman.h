/* Memory mapping: the flags are the runtime's (nposix/mman_flags.h, on the
 * kit's include path); syncing and advice values here. */
#ifndef NORVANE_STDC_SYS_MMAN_H
#define NORVANE_STDC_SYS_MMAN_H

#include <sys/types.h>
#include <nposix/mman_flags.h>

#define MS_ASYNC 1
#define MS_INVALIDATE 2
#define MS_SYNC 4
#define MADV_NORMAL 0
#define MADV_RANDOM 1
#define MADV_SEQUENTIAL 2
#define MADV_WILLNEED 3
#define MADV_DONTNEED 4
#define POSIX_MADV_NORMAL 0
#define POSIX_MADV_RANDOM 1
#define POSIX_MADV_SEQUENTIAL 2
#define POSIX_MADV_WILLNEED 3
#define POSIX_MADV_DONTNEED 4

#ifdef __cplusplus
extern "C" {
#endif
void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
int munmap(void* addr, size_t length);
int mprotect(void* addr, size_t length, int prot);
/* The new address (fifth argument) is read only with MREMAP_FIXED. */
void* mremap(void* old_addr, size_t old_size, size_t new_size, int flags, ...);
int mincore(void* addr, size_t length, unsigned char* vec);
/* Memory is never written back to a file: msync checks its arguments. */
int msync(void* addr, size_t length, int flags);
/* Advice is taken as a hint and may be ignored: both check their arguments. */
int madvise(void* addr, size_t length, int advice);
int posix_madvise(void* addr, size_t length, int advice);
/* No paging to lock against: both succeed for a valid range. */
int mlock(const void* addr, size_t length);
int munlock(const void* addr, size_t length);
#ifdef __cplusplus
}
#endif

#endif
