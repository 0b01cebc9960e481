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

#endif
