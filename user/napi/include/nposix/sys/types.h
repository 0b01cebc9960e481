/* POSIX scalar types, at their Linux x86-64 widths. */
#ifndef NORVANE_NPOSIX_SYS_TYPES_H
#define NORVANE_NPOSIX_SYS_TYPES_H

#include <stdint.h>
#include <stddef.h>

/* off_t is signed 64 bits, the width of mmap's offset argument. */
typedef int64_t off_t;
typedef uint32_t mode_t;
typedef uint32_t uid_t;
typedef uint32_t gid_t;
/* pid_t is a signed 32-bit value, narrower than the 64-bit pid field NapiTaskInfo reports. */
typedef int32_t pid_t;
typedef int64_t time_t;
typedef int64_t suseconds_t;
typedef uint64_t dev_t;
typedef uint64_t ino_t;
typedef uint64_t nlink_t;
typedef int64_t blksize_t;
typedef int64_t blkcnt_t;

#endif
