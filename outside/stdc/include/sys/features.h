/* The library's feature settings, with what the standard environment adds:
 * the monotonic and processor-time clocks, clock_gettime and nanosleep (its
 * timers and clocks). */
#include_next <sys/features.h>

#ifndef NORVANE_STDC_FEATURES_H
#define NORVANE_STDC_FEATURES_H
#ifndef _POSIX_TIMERS
#define _POSIX_TIMERS 200809L
#endif
#ifndef _POSIX_MONOTONIC_CLOCK
#define _POSIX_MONOTONIC_CLOCK 200809L
#endif
#ifndef _POSIX_CPUTIME
#define _POSIX_CPUTIME 200809L
#endif
#ifndef _POSIX_THREAD_CPUTIME
#define _POSIX_THREAD_CPUTIME 200809L
#endif
#ifndef _POSIX_CLOCK_SELECTION
#define _POSIX_CLOCK_SELECTION 200809L
#endif
#ifndef _POSIX_REGEXP
#define _POSIX_REGEXP 1
#endif
#endif
