/* Memory mapping: mmap, munmap, mprotect, mremap, mincore (Linux values). */
#ifndef NORVANE_NPOSIX_SYS_MMAN_H
#define NORVANE_NPOSIX_SYS_MMAN_H

#include <napi_types.h>
#include <nposix/sys/types.h>

NAPI_EXTERN_C_BEGIN

#define PROT_NONE 0
#define PROT_READ 1
#define PROT_WRITE 2
#define PROT_EXEC 4

#define MAP_SHARED 0x01
#define MAP_PRIVATE 0x02
#define MAP_FIXED 0x10
#define MAP_ANONYMOUS 0x20
#define MAP_ANON MAP_ANONYMOUS
#define MAP_NORESERVE 0x4000
#define MAP_POPULATE 0x8000
#define MAP_FIXED_NOREPLACE 0x100000
#define MAP_FAILED ((void*)-1)

#define MREMAP_MAYMOVE 1
#define MREMAP_FIXED 2
#define MREMAP_DONTUNMAP 4

void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
int munmap(void* addr, size_t length);
int mprotect(void* addr, size_t length, int prot);
/* The new address (fifth argument) is read only when flags hold MREMAP_FIXED. */
void* mremap(void* old_addr, size_t old_size, size_t new_size, int flags, ...);
int mincore(void* addr, size_t length, unsigned char* vec);

NAPI_EXTERN_C_END

#endif
