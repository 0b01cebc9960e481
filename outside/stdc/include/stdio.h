/* The library's stdio.h, and getline and getdelim (the library has them
 * under other names only). */
#include_next <stdio.h>

#if !defined(NORVANE_STDC_STDIO_H) && __POSIX_VISIBLE >= 200809
#define NORVANE_STDC_STDIO_H
#ifdef __cplusplus
extern "C" {
#endif
ssize_t getdelim(char** __restrict line, size_t* __restrict size, int delim, FILE* __restrict stream);
ssize_t getline(char** __restrict line, size_t* __restrict size, FILE* __restrict stream);
#ifdef __cplusplus
}
#endif
#endif
