/* The count a benchmark program is given as its first argument: the decimal
 * digits at the start of s (0 for none). */
#ifndef BENCH_GUEST_COUNT_H
#define BENCH_GUEST_COUNT_H

#include <napi_types.h>

static uint64_t count_of(const char* s) {
    uint64_t n = 0;
    while (*s >= '0' && *s <= '9') n = n * 10 + (uint64_t)(*s++ - '0');
    return n;
}

#endif
