/* Byte order: the library's names and the usual conversion macros. */
#ifndef NORVANE_STDC_ENDIAN_H
#define NORVANE_STDC_ENDIAN_H

#include <machine/endian.h>

/* The double-underscore names repeat the machine header's own names. The plain names are added
   only when that header has not already defined LITTLE_ENDIAN. */
#define __LITTLE_ENDIAN _LITTLE_ENDIAN
#define __BIG_ENDIAN _BIG_ENDIAN
#define __PDP_ENDIAN _PDP_ENDIAN
#define __BYTE_ORDER _BYTE_ORDER
#ifndef LITTLE_ENDIAN
#define LITTLE_ENDIAN _LITTLE_ENDIAN
#define BIG_ENDIAN _BIG_ENDIAN
#define PDP_ENDIAN _PDP_ENDIAN
#define BYTE_ORDER _BYTE_ORDER
#endif

/* These macros treat the host as little-endian. Little-endian conversion is only a cast to the
   width, and big-endian conversion swaps the bytes; for example, htobe16(0x1234) gives 0x3412. */
#define htobe16(x) __builtin_bswap16(x)
#define htole16(x) (__uint16_t)(x)
#define be16toh(x) __builtin_bswap16(x)
#define le16toh(x) (__uint16_t)(x)
#define htobe32(x) __builtin_bswap32(x)
#define htole32(x) (__uint32_t)(x)
#define be32toh(x) __builtin_bswap32(x)
#define le32toh(x) (__uint32_t)(x)
#define htobe64(x) __builtin_bswap64(x)
#define htole64(x) (__uint64_t)(x)
#define be64toh(x) __builtin_bswap64(x)
#define le64toh(x) (__uint64_t)(x)

#endif
