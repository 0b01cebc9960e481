/* Time over the native calls: the wall clock in milliseconds (napi_GetTime),
 * and sleeping (napi_Sleep, milliseconds). */
#define _POSIX_TIMERS 1 /* clock_gettime and its clocks, declared by <time.h> */
#define _POSIX_MONOTONIC_CLOCK 200112L
#define _POSIX_CPUTIME 200112L
#define _POSIX_THREAD_CPUTIME 200112L
#include <errno.h>
#include <sys/time.h>
#include <sys/times.h>
#include <time.h>
#include <unistd.h>
#include "glue.h"

static uint64_t now_ms(void) { return __nsys(SYS_GETTIME); }

int gettimeofday(struct timeval* tv, void* tz) {
    (void)tz;
    uint64_t ms = now_ms();
    if (tv) *tv = (struct timeval){(time_t)(ms / 1000), (suseconds_t)(ms % 1000 * 1000)};
    return 0;
}

/* The monotonic clock: the wall clock, never going back (a clock set
 * backwards holds it still until the wall clock passes it again). The
 * processor-time clocks: the time since the program started (no account of
 * processor time). */
int clock_gettime(clockid_t clock, struct timespec* ts) {
    static uint64_t latest, start;
    uint64_t ms = now_ms();
    switch (clock) {
    case CLOCK_REALTIME: break;
    case CLOCK_MONOTONIC:
        if (ms < latest) ms = latest;
        latest = ms;
        break;
    case CLOCK_PROCESS_CPUTIME_ID:
    case CLOCK_THREAD_CPUTIME_ID:
        if (!start) start = ms;
        ms -= start;
        break;
    default: errno = EINVAL; return -1;
    }
    if (ts) *ts = (struct timespec){(time_t)(ms / 1000), (long)(ms % 1000 * 1000000)};
    return 0;
}

int clock_getres(clockid_t clock, struct timespec* res) {
    struct timespec now;
    if (clock_gettime(clock, &now) < 0) return -1;
    if (res) *res = (struct timespec){0, 1000000};
    return 0;
}

/* No processor-time account: the time since the program started stands in
 * for the user time, in clock ticks of CLOCKS_PER_SEC. */
clock_t times(struct tms* t) {
    static uint64_t start;
    uint64_t ms = now_ms();
    if (!start) start = ms;
    clock_t ticks = (clock_t)((ms - start) * (CLOCKS_PER_SEC / 1000));
    if (t) *t = (struct tms){ticks, 0, 0, 0};
    return ticks;
}

static void sleep_ms(uint64_t ms) { __nsys(SYS_SLEEP, ms); }

int nanosleep(const struct timespec* want, struct timespec* left) {
    if (!want || want->tv_nsec < 0 || want->tv_nsec >= 1000000000 || want->tv_sec < 0) {
        errno = EINVAL;
        return -1;
    }
    sleep_ms((uint64_t)want->tv_sec * 1000 + (uint64_t)(want->tv_nsec + 999999) / 1000000);
    if (left) *left = (struct timespec){0, 0};
    return 0;
}

unsigned sleep(unsigned seconds) {
    sleep_ms((uint64_t)seconds * 1000);
    return 0;
}

int usleep(useconds_t us) {
    sleep_ms(((uint64_t)us + 999) / 1000);
    return 0;
}
