/* Messages on standard error prefixed by the program's name (err, warn). */
#ifndef NORVANE_STDC_ERR_H
#define NORVANE_STDC_ERR_H

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif
/* The format attribute has the compiler check each call's arguments against a printf-style format:
   the format is argument 1 and the values start at argument 2. */
void warn(const char* format, ...) __attribute__((__format__(__printf__, 1, 2)));
/* The v-forms take the values as a va_list, so the attribute's 0 turns off argument checking and
   only the format string itself is checked. */
void vwarn(const char* format, va_list args) __attribute__((__format__(__printf__, 1, 0)));
void warnx(const char* format, ...) __attribute__((__format__(__printf__, 1, 2)));
void vwarnx(const char* format, va_list args) __attribute__((__format__(__printf__, 1, 0)));
/* Declared noreturn, so callers need no code after the call; here the format is argument 2 and its
   values start at argument 3. */
void err(int status, const char* format, ...) __attribute__((__noreturn__, __format__(__printf__, 2, 3)));
void verr(int status, const char* format, va_list args) __attribute__((__noreturn__, __format__(__printf__, 2, 0)));
void errx(int status, const char* format, ...) __attribute__((__noreturn__, __format__(__printf__, 2, 3)));
void verrx(int status, const char* format, va_list args) __attribute__((__noreturn__, __format__(__printf__, 2, 0)));
#ifdef __cplusplus
}
#endif

#endif
