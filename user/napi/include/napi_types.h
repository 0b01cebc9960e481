/* The native interfaces' shared scalar types and the record-layout check. */
#ifndef NORVANE_NAPI_TYPES_H
#define NORVANE_NAPI_TYPES_H

#include <stdint.h>
#include <stddef.h>
#include <stdbool.h>

typedef uint8_t UINT8;
typedef uint32_t UINT32;
typedef uint64_t UINT64;
typedef int32_t INT32;
typedef char* WSTR;
typedef uint64_t HDLE;

/* printf-style functions: -Wall checks their arguments against the format. */
#define NAPI_FORMAT(fmt, first) __attribute__((format(printf, fmt, first)))

#ifdef __cplusplus
#define NAPI_EXTERN_C_BEGIN extern "C" {
#define NAPI_EXTERN_C_END }
#define NAPI_LAYOUT(cond, msg) static_assert(cond, msg)
#else
#define NAPI_EXTERN_C_BEGIN
#define NAPI_EXTERN_C_END
#define NAPI_LAYOUT(cond, msg) _Static_assert(cond, msg)
#endif

#endif
