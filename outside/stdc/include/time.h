/* The library's time.h, and timegm (broken-down UTC time to seconds). */
#include_next <time.h>

#if !defined(NORVANE_STDC_TIME_H) && __MISC_VISIBLE
#define NORVANE_STDC_TIME_H
#ifdef __cplusplus
extern "C" {
#endif
time_t timegm(struct tm* tm);
#ifdef __cplusplus
}
#endif
#endif
