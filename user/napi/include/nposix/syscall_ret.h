/* Turns a raw Linux-style result into the POSIX form: -1 (or MAP_FAILED) and errno. */
#ifndef NORVANE_NPOSIX_SYSCALL_RET_H
#define NORVANE_NPOSIX_SYSCALL_RET_H

#include <napi_types.h>

NAPI_EXTERN_C_BEGIN
long __nerrmap(uint64_t ret);
void* __nposix_ptr(uint64_t ret);
NAPI_EXTERN_C_END

#endif
