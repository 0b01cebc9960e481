// The POSIX result convention: a raw result in [-4095, -1] is an error number.
#include <nposix/errno.h>
#include <nposix/syscall_ret.h>

static bool is_error(uint64_t ret) { return (int64_t)ret < 0 && (int64_t)ret >= -4095; }

extern "C" long __nerrmap(uint64_t ret) {
    if (!is_error(ret)) return (long)ret;
    errno = (int)-(int64_t)ret;
    return -1;
}

extern "C" void* __nposix_ptr(uint64_t ret) {
    if (!is_error(ret)) return (void*)ret;
    errno = (int)-(int64_t)ret;
    return (void*)~(uint64_t)0;
}
