// The shipped runtime objects, linked into host programs with every symbol
// renamed to nrv_<name> (llvm-objcopy --prefix-symbols=nrv_), so that they sit
// beside the C library they are measured against.
#pragma once
#include <cstddef>

extern "C" {
void* nrv_memcpy(void* dest, const void* src, size_t n);
void* nrv_memset(void* dst, int val, size_t size);
size_t nrv_strlen(const char* str);
int nrv_strcmp(const char* s1, const char* s2);
int nrv_snprintf(char* str, size_t size, const char* format, ...);
}
