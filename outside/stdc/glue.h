/* What the standard C library's system layer shares: the system-call gate and
 * Linux-to-library error numbers. Built against the library's own headers. */
#ifndef NORVANE_STDC_GLUE_H
#define NORVANE_STDC_GLUE_H

#include <stdint.h>
#include <sysno.h>

uint64_t enter_syscall(uint64_t nr, uint64_t a1, uint64_t a2, uint64_t a3, uint64_t a4, uint64_t a5,
                       uint64_t a6);

/* A raw result of a Linux-numbered call: -1 with errno set for -4095..-1,
 * the value otherwise. */
long __nstd_result(uint64_t raw);
/* A Linux error number as the library's errno.h numbers it. */
int __nstd_errno(int linux_errno);

#define NSTD_CALL(nr, a1, a2, a3) \
    __nstd_result(enter_syscall((nr), (uint64_t)(a1), (uint64_t)(a2), (uint64_t)(a3), 0, 0, 0))

#endif
