/* Memory mapping: mmap, munmap, mprotect, mremap, mincore (Linux values). */
#ifndef NORVANE_NPOSIX_SYS_MMAN_H
#define NORVANE_NPOSIX_SYS_MMAN_H

#include <napi_types.h>
#include <nposix/sys/types.h>
#include <nposix/mman_flags.h>

NAPI_EXTERN_C_BEGIN

void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
int munmap(void* addr, size_t length);
int mprotect(void* addr, size_t length, int prot);
/* The new address (fifth argument) is read only when flags hold MREMAP_FIXED. */
void* mremap(void* old_addr, size_t old_size, size_t new_size, int flags, ...);
int mincore(void* addr, size_t length, unsigned char* vec);

NAPI_EXTERN_C_END

#endif
