/* The memory-mapping call's protection bits and flags (Linux values). Shared
 * by the runtime's <sys/mman.h> and the standard environment's: plain C, no
 * other header. */
#ifndef NORVANE_NPOSIX_MMAN_FLAGS_H
#define NORVANE_NPOSIX_MMAN_FLAGS_H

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

#endif
