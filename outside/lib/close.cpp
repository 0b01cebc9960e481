// close: releases a descriptor (Linux close).
#include <nposix/syscall_ret.h>
#include <sysgate.h>

// Weak: a program's own close wins.
extern "C" __attribute__((weak)) int close(int fd) { return (int)__nerrmap(__nsys(SYS_CLOSE, (int64_t)fd)); }
