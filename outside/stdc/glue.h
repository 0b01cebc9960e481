/* What the standard C library's system layer shares: the system-call gate
 * (__nsys) and Linux-to-library error numbers. Built against the library's
 * own headers. */
#ifndef NORVANE_STDC_GLUE_H
#define NORVANE_STDC_GLUE_H

#include <stdint.h>
#include <sysgate.h>

/* A raw result of a Linux-numbered call: -1 with errno set for -4095..-1,
 * the value otherwise. */
long __nstd_result(uint64_t raw);
/* A Linux error number as the library's errno.h numbers it. */
int __nstd_errno(int linux_errno);

/* A call through the gate, its result as __nstd_result gives it. */
#define NSTD_CALL(...) __nstd_result(__nsys(__VA_ARGS__))

/* The system resolves a relative path from the root; the program's current
 * folder is kept here (paths.c). A relative path joined to it in buf (PATH_MAX
 * bytes), or path itself; null with errno ENAMETOOLONG (or EFAULT for null). */
const char* __nstd_path(const char* path, char* buf);

/* Declares name_at: path as __nstd_path gives it; returns -1 from the caller
 * when it fails. */
#define NSTD_PATH(name)                                 \
    char name##_buf[4096];                              \
    const char* name##_at = __nstd_path(name, name##_buf); \
    if (!name##_at) return -1

/* Each errno result spelled out, for the calls with one answer. */
long __nstd_fail(int error);

#endif
