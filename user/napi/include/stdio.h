/* Formatting into memory (rtcore). The engine knows d i u o x X b p c s n %,
 * the flags "-+ #0", width and precision (digits or *), and hh h l ll L z. */
#ifndef NORVANE_STDIO_H
#define NORVANE_STDIO_H

#include <napi_types.h>
#include <stdarg.h>

NAPI_EXTERN_C_BEGIN

/* Return the full length of the formatted text, even when it was cut to
 * size - 1 characters; -1 (nothing written) for a null str or format or size 0. */
int snprintf(char* str, size_t size, const char* format, ...) NAPI_FORMAT(3, 4);
int vsnprintf(char* str, size_t size, const char* format, va_list ap) NAPI_FORMAT(3, 0);
/* Stores at most 4095 characters and a terminator; returns the full length. */
int sprintf(char* str, const char* format, ...) NAPI_FORMAT(2, 3);

NAPI_EXTERN_C_END

#endif
