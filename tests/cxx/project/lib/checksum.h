#ifndef CHECKSUM_H
#define CHECKSUM_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif
/* Adler-32 of n bytes. */
uint32_t adler32(const void* data, size_t n);
#ifdef __cplusplus
}
#endif
#endif
