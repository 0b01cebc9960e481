/* Basic types: size_t, ptrdiff_t, NULL, offsetof. */
#ifndef NORVANE_STDDEF_H
#define NORVANE_STDDEF_H

typedef unsigned long size_t;
typedef long ptrdiff_t;
typedef long ssize_t;
#ifndef __cplusplus
typedef __WCHAR_TYPE__ wchar_t;
#endif
/* Its alignment is the larger of long long's and long double's, the strictest any fundamental type
   needs on this target. */
typedef struct {
    long long __ll;
    long double __ld;
} max_align_t;

#ifdef __cplusplus
#define NULL nullptr
#else
#define NULL ((void*)0)
#endif
#define offsetof(type, member) __builtin_offsetof(type, member)

#endif
