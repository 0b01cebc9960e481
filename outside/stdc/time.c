/* Time over the native calls: the wall clock in milliseconds (napi_GetTime),
 * and sleeping (napi_Sleep, milliseconds). */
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
