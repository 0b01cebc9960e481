/* Time over the native calls: the wall clock in milliseconds (napi_GetTime),
 * and sleeping (napi_Sleep, milliseconds). The clocks of clock_gettime have
 * millisecond steps; the monotonic one is the wall clock never going back. */
#include <errno.h>
#include <sys/time.h>
#include <sys/times.h>
#include <time.h>
#include <signal.h>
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

/* The wall clock, and never less than the last answer. */
static uint64_t monotonic_ms(void) {
    static uint64_t last;
    uint64_t ms = now_ms();
    if (ms < last) ms = last;
    return last = ms;
}

/* The processor-time clocks: the time since the program started (no
 * account of processor time). */
static uint64_t cputime_ms(void) {
    static uint64_t start;
    uint64_t ms = now_ms();
    if (!start) start = ms;
    return ms - start;
}

static int known_clock(clockid_t clock) {
    return clock == CLOCK_REALTIME || clock == CLOCK_MONOTONIC || clock == CLOCK_PROCESS_CPUTIME_ID ||
           clock == CLOCK_THREAD_CPUTIME_ID;
}

int clock_gettime(clockid_t clock, struct timespec* ts) {
    uint64_t ms;
    if (clock == CLOCK_REALTIME) ms = now_ms();
    else if (clock == CLOCK_MONOTONIC) ms = monotonic_ms();
    else if (known_clock(clock)) ms = cputime_ms();
    else return (int)__nstd_fail(EINVAL);
    if (ts) *ts = (struct timespec){(time_t)(ms / 1000), (long)(ms % 1000 * 1000000)};
    return 0;
}

int clock_getres(clockid_t clock, struct timespec* res) {
    if (!known_clock(clock)) return (int)__nstd_fail(EINVAL);
    if (res) *res = (struct timespec){0, 1000000};
    return 0;
}

/* Setting the clock is the system's: EPERM, as for a user without the right. */
int clock_settime(clockid_t clock, const struct timespec* ts) {
    (void)ts;
    if (clock != CLOCK_REALTIME && clock != CLOCK_MONOTONIC) return (int)__nstd_fail(EINVAL);
    return (int)__nstd_fail(EPERM);
}

/* Answers the error number, as POSIX asks of this one. */
int clock_nanosleep(clockid_t clock, int flags, const struct timespec* want, struct timespec* left) {
    if (clock != CLOCK_REALTIME && clock != CLOCK_MONOTONIC) return EINVAL;
    if (!want || want->tv_nsec < 0 || want->tv_nsec >= 1000000000 || want->tv_sec < 0) return EINVAL;
    uint64_t ms = (uint64_t)want->tv_sec * 1000 + (uint64_t)(want->tv_nsec + 999999) / 1000000;
    if (flags & TIMER_ABSTIME) {
        uint64_t now = clock == CLOCK_MONOTONIC ? monotonic_ms() : now_ms();
        ms = ms > now ? ms - now : 0;
    } else if (left) {
        *left = (struct timespec){0, 0};
    }
    sleep_ms(ms);
    return 0;
}

/* Timers would need a signal the system can deliver to the program. */
int timer_create(clockid_t clock, struct sigevent* event, timer_t* id) {
    (void)clock, (void)event, (void)id;
    return (int)__nstd_fail(ENOSYS);
}
int timer_delete(timer_t id) {
    (void)id;
    return (int)__nstd_fail(EINVAL);
}
int timer_settime(timer_t id, int flags, const struct itimerspec* value, struct itimerspec* old) {
    (void)id, (void)flags, (void)value, (void)old;
    return (int)__nstd_fail(EINVAL);
}
int timer_gettime(timer_t id, struct itimerspec* value) {
    (void)id, (void)value;
    return (int)__nstd_fail(EINVAL);
}
int timer_getoverrun(timer_t id) {
    (void)id;
    return (int)__nstd_fail(EINVAL);
}

/* Days from 1970-01-01 to a date of the proleptic Gregorian calendar
 * (month 1 to 12; any year). */
static long long days_from_civil(long long y, long long m, long long d) {
    y -= m <= 2;
    long long era = (y >= 0 ? y : y - 399) / 400;
    long long yoe = y - era * 400;
    long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

/* The fields may lie outside their ranges (mktime's rule); tm is made
 * normal. EOVERFLOW when the result does not fit. */
time_t timegm(struct tm* tm) {
    long long mon = tm->tm_mon, year = (long long)tm->tm_year + 1900 + mon / 12;
    mon %= 12;
    if (mon < 0) {
        mon += 12;
        year--;
    }
    long long t = days_from_civil(year, mon + 1, 1) + tm->tm_mday - 1;
    t = t * 86400 + (long long)tm->tm_hour * 3600 + (long long)tm->tm_min * 60 + tm->tm_sec;
    time_t out = (time_t)t;
    struct tm norm;
    if (!gmtime_r(&out, &norm)) return __nstd_fail(EOVERFLOW);
    *tm = norm;
    return out;
}
