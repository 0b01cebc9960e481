/*
 * Computes Adler-32 from two running sums modulo 65521, with b packed above a.
 */
#include "checksum.h"

uint32_t adler32(const void* data, size_t n) {
    const unsigned char* p = data;
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < n; i++) {
        a = (a + p[i]) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}
