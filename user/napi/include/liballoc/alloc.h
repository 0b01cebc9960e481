/* Heap allocation, supplied by the allocator archive liballoc-x86_64.a. */
#ifndef NORVANE_LIBALLOC_ALLOC_H
#define NORVANE_LIBALLOC_ALLOC_H

#include <napi_types.h>

NAPI_EXTERN_C_BEGIN
void* malloc(size_t size);
void* calloc(size_t count, size_t size);
void* realloc(void* ptr, size_t size);
void free(void* ptr);
NAPI_EXTERN_C_END

#endif
