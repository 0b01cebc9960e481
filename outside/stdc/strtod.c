/* Decimal and hexadecimal text to floating point in place of the C
 * library's, which builds big numbers in allocated memory for every
 * conversion: decimal text whose value is a normal number by fast_float
 * (outside/stdc/strtod_fast.cpp), everything else by musl's conversion
 * (cmake/musl-parts.cmake, there named __musl_strtod, __musl_strtof and
 * __musl_strtold). Both round correctly. errno follows Linux's C
 * library: ERANGE for a result that overflowed (hexadecimal text included,
 * which musl lets through silently) and for one that is below the smallest
 * normal number and inexact (musl only for a result of zero). The library's
 * other names for these (its scanf, wcstod and atof call them) lead here
 * too, so the library's own conversion never joins the link. The locale is
 * always "C". */
#define _GNU_SOURCE 1
#include <ctype.h>
#include <errno.h>
#include <float.h>
#include <locale.h>
#include <math.h>
#include <reent.h>
#include <stdlib.h>

double __musl_strtod(const char* restrict s, char** restrict end);
float __musl_strtof(const char* restrict s, char** restrict end);
long double __musl_strtold(const char* restrict s, char** restrict end);
/* outside/stdc/strtod_fast.cpp: the common decimal case, by fast_float. */
int __nstd_fast_strtod(const char* s, double* out, const char** end);
int __nstd_fast_strtof(const char* s, float* out, const char** end);

/* Whether the text (after spaces and a sign) names an infinity itself. */
static int names_infinity(const char* s) {
    while (isspace((unsigned char)*s)) s++;
    if (*s == '+' || *s == '-') s++;
    return *s == 'i' || *s == 'I';
}

/* ERANGE where Linux's C library sets it and musl does not: y overflowed to
 * an infinity, or |y| is at most the smallest normal number `least` while the
 * text's value was below it and is not y exactly (the text converted once
 * more with the wider long double tells). */
static void check_range(const char* s, long double y, long double least) {
    if (errno == ERANGE) return;
    if (isinf(y)) {
        if (!names_infinity(s)) errno = ERANGE;
    } else if (y != 0 && fabsl(y) <= least) {
        int saved = errno;
        long double wide = __musl_strtold(s, NULL);
        errno = saved;
        if (fabsl(wide) < least && wide != y) errno = ERANGE;
    }
}

/* Where a decimal number starts (after spaces and a sign), or null when the
 * text is anything else; *negative tells the sign. */
static const char* decimal_start(const char* s, int* negative) {
    while (isspace((unsigned char)*s)) s++;
    *negative = *s == '-';
    if (*s == '+' || *s == '-') s++;
    if (*s == '0' && (s[1] == 'x' || s[1] == 'X')) return NULL;
    if ((*s >= '0' && *s <= '9') || (*s == '.' && s[1] >= '0' && s[1] <= '9')) return s;
    return NULL;
}

double strtod(const char* restrict s, char** restrict end) {
    int negative;
    const char* p = decimal_start(s, &negative);
    double y;
    const char* after;
    if (p && __nstd_fast_strtod(p, &y, &after)) {
        if (end) *end = (char*)after;
        return negative ? -y : y;
    }
    y = __musl_strtod(s, end);
    check_range(s, y, DBL_MIN);
    return y;
}

float strtof(const char* restrict s, char** restrict end) {
    int negative;
    const char* p = decimal_start(s, &negative);
    float y;
    const char* after;
    if (p && __nstd_fast_strtof(p, &y, &after)) {
        if (end) *end = (char*)after;
        return negative ? -y : y;
    }
    y = __musl_strtof(s, end);
    check_range(s, y, FLT_MIN);
    return y;
}

long double strtold(const char* restrict s, char** restrict end) {
    long double y = __musl_strtold(s, end);
    if (isinf(y) && errno != ERANGE && !names_infinity(s)) errno = ERANGE;
    return y;
}

double _strtod_r(struct _reent* r, const char* restrict s, char** restrict end) {
    (void)r;
    return strtod(s, end);
}

double _strtod_l(struct _reent* r, const char* restrict s, char** restrict end, locale_t loc) {
    (void)r, (void)loc;
    return strtod(s, end);
}

double strtod_l(const char* restrict s, char** restrict end, locale_t loc) {
    (void)loc;
    return strtod(s, end);
}

float strtof_l(const char* restrict s, char** restrict end, locale_t loc) {
    (void)loc;
    return strtof(s, end);
}

long double _strtold_r(struct _reent* r, const char* restrict s, char** restrict end) {
    (void)r;
    return strtold(s, end);
}

long double strtold_l(const char* restrict s, char** restrict end, locale_t loc) {
    (void)loc;
    return strtold(s, end);
}

/* musl's scanner refills a stream when its buffer runs out; here it only
 * reads strings, which end before their buffer does. */
int __uflow(void* stream) {
    (void)stream;
    return -1;
}
