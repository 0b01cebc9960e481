/* Memory and zero-terminated string functions of the runtime (rtcore). */
#ifndef NORVANE_STRING_H
#define NORVANE_STRING_H

#include <napi_types.h>

NAPI_EXTERN_C_BEGIN

/* Compares bytes as signed chars; returns -1, 0 or 1. */
int memcmp(const void* a_, const void* b_, size_t size);
void* memcpy(void* dest, const void* src, size_t n);
/* Like memcpy, but the areas may overlap. */
void* memmove(void* dest, const void* src, size_t n);
void* memset(void* dst, int val, size_t size);

char* strcpy(char* dest, const char* src);
/* Copies at most n bytes, zero-filling the rest; no terminator when src has n bytes or more. */
char* strncpy(char* dest, const char* src, size_t n);
char* strcat(char* dest, const char* src);
size_t strlen(const char* str);

/* Signed byte difference, or 1/-1 when one string is a prefix of the other. */
int strcmp(const char* s1, const char* s2);
/* Unsigned byte difference of the first unequal pair within n bytes. */
int strncmp(const char* s1, const char* s2, size_t n);

char* strchr(const char* s, int c);
/* Like strchr, but returns the terminator instead of null. */
char* strchrnul(const char* s, int c);
char* strrchr(const char* s, int c);
char* strstr(const char* str1, const char* str2);
/* One continuation pointer for the whole program: not reentrant. */
char* strtok(char* str, const char* delim);

NAPI_EXTERN_C_END

#endif
