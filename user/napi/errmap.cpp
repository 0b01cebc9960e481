// The POSIX result convention: a raw result in [-4095, -1] is an error number.
#include <nposix/errno.h>
#include <nposix/syscall_ret.h>
#include <sysgate.h>

extern "C" long __nerrmap(uint64_t ret) {
    if (!__nerr(ret)) return (long)ret;
    errno = (int)-(int64_t)ret;
    return -1;
}

extern "C" void* __nposix_ptr(uint64_t ret) {
    if (!__nerr(ret)) return (void*)ret;
    errno = (int)-(int64_t)ret;
    return (void*)~(uint64_t)0;
}
