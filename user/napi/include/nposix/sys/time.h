/* Time records shared with the kernel: timeval (select) and timespec (stat, pselect). */
#ifndef NORVANE_NPOSIX_SYS_TIME_H
#define NORVANE_NPOSIX_SYS_TIME_H

#include <nposix/sys/types.h>
#include <napi_types.h>

struct timeval {
    time_t tv_sec;
    suseconds_t tv_usec;
};
NAPI_LAYOUT(sizeof(struct timeval) == 16, "timeval is 16 bytes");
NAPI_LAYOUT(offsetof(struct timeval, tv_usec) == 8, "tv_usec at 8");

struct timespec {
    time_t tv_sec;
    int64_t tv_nsec;
};
NAPI_LAYOUT(sizeof(struct timespec) == 16, "timespec is 16 bytes");
NAPI_LAYOUT(offsetof(struct timespec, tv_nsec) == 8, "tv_nsec at 8");

#endif
