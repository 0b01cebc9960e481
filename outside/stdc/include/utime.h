/* The library's utime.h, with the time_t it needs. */
#include <sys/types.h>
#include_next <utime.h>

#ifndef NORVANE_STDC_UTIME_H
#define NORVANE_STDC_UTIME_H
#ifdef __cplusplus
extern "C" {
#endif
/* Sets a file's access and modification times (null: now). */
int utime(const char* path, const struct utimbuf* times);
#ifdef __cplusplus
}
#endif
#endif
