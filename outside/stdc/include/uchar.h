/* UTF-16 and UTF-32 characters (C11). */
#ifndef NORVANE_STDC_UCHAR_H
#define NORVANE_STDC_UCHAR_H

#include <stddef.h>
#include <wchar.h>

#ifndef __cplusplus
/* char16_t and char32_t are keywords in C++, so the typedefs appear only in C, built on the
   compiler's predefined types. */
typedef __CHAR16_TYPE__ char16_t;
typedef __CHAR32_TYPE__ char32_t;
#endif

#ifdef __cplusplus
extern "C" {
#endif
/* state carries the partial character between calls, so pass the same mbstate_t for every call
   over one string. */
size_t c16rtomb(char* __restrict s, char16_t c, mbstate_t* __restrict state);
size_t mbrtoc16(char16_t* __restrict out, const char* __restrict s, size_t n, mbstate_t* __restrict state);
size_t c32rtomb(char* __restrict s, char32_t c, mbstate_t* __restrict state);
size_t mbrtoc32(char32_t* __restrict out, const char* __restrict s, size_t n, mbstate_t* __restrict state);
#ifdef __cplusplus
}
#endif

#endif
