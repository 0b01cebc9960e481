/* Number parsing of the runtime (rtcore), the allocator, exit and atexit
 * (allocator archive), and the POSIX pseudo-terminal calls. */
#ifndef NORVANE_STDLIB_H
#define NORVANE_STDLIB_H

#include <napi_types.h>
#include <liballoc/alloc.h>
#include <nposix/stdlib.h>

NAPI_EXTERN_C_BEGIN

/* Optional sign and decimal digits; no white space skipped; wraps on overflow. */
int atoi(const char* pstr);
/* Saturates on overflow; *endptr is str when no digit was read. */
int64_t strtol(const char* str, char** endptr, int base);

/* Ends the program with status, after the atexit handlers and destructors. */
void exit(int status) __attribute__((noreturn));
int atexit(void (*fn)(void));

NAPI_EXTERN_C_END

#endif
