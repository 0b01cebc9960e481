/* The frame path's peer: as many copies of a 640 x 400 NCOLOR frame (768,000
 * bytes) as the first argument says, with memcpy, each to a buffer the
 * program then reads one byte of (so that no copy is left out). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define BYTES (640 * 400 * 3)

static unsigned char src[BYTES], dst[BYTES];

int main(int argc, char** argv) {
    unsigned long n = argc > 1 ? strtoul(argv[1], NULL, 10) : 0;
    void* (*volatile copy)(void*, const void*, size_t) = memcpy;
    unsigned sum = 0;
    for (unsigned long i = 0; i < n; i++) {
        src[(i * 7919) % BYTES] = (unsigned char)i;
        copy(dst, src, BYTES);
        sum += dst[(i * 104729) % BYTES];
    }
    return sum == 0xFFFFFFFF;
}
