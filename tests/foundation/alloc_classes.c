/* The allocator by size class: every size up to 4 KiB and steps beyond, many
 * blocks of one class at once (thousands: the lists of free blocks grow and
 * shrink through many chunks), reuse after free, calloc's zeros on reused
 * blocks, and realloc chains across the small/large border. Every live block
 * is aligned for any object that fits in it and keeps its own pattern. */
#include <liballoc/alloc.h>
#include "../common/check.h"

#define MANY 6000
static unsigned char* blocks[MANY];
static size_t sizes[MANY];

static void fill(unsigned char* p, size_t n, unsigned tag) {
    size_t k;
    for (k = 0; k < n; k++) p[k] = (unsigned char)(tag * 7 + k);
}
static int intact(const unsigned char* p, size_t n, unsigned tag) {
    size_t k;
    for (k = 0; k < n; k++)
        if (p[k] != (unsigned char)(tag * 7 + k)) return 0;
    return 1;
}

/* The alignment a block of n bytes needs: that of the largest object that
 * fits, the largest power of two dividing n rounded up to 8, at most 16; 4
 * for 4 bytes or less. */
static uint64_t needed_alignment(size_t n) {
    if (n <= 4) return 4;
    return ((n + 7) & 8) ? 8 : 16;
}
static int aligned(const void* p, size_t n) { return ((uint64_t)p & (needed_alignment(n) - 1)) == 0; }

static size_t size_at(int i) { return i <= 4096 ? (size_t)i : 4096 + (size_t)(i - 4096) * 37; }

int main(void) {
    int i, round, bad = 0;
    /* Every size: aligned, usable to its full length, no overlap with the others. */
    for (i = 0; i < MANY && !bad; i++) {
        sizes[i] = size_at(i);
        blocks[i] = (unsigned char*)malloc(sizes[i]);
        if (!blocks[i] || !aligned(blocks[i], sizes[i])) {
            check_u64("aligned block of every size", sizes[i], ~0ull);
            bad = 1;
        } else {
            fill(blocks[i], sizes[i], (unsigned)i);
        }
    }
    for (i = 0; i < MANY && !bad; i++)
        if (!intact(blocks[i], sizes[i], (unsigned)i)) {
            check_u64("blocks of every size do not overlap", sizes[i], ~0ull);
            bad = 1;
        }
    for (i = 0; i < MANY; i++) free(blocks[i]);

    /* Thousands of blocks of a few classes (the chunk class 4096 among them),
     * freed in a mixed order, then asked for again: calloc gives zeros. */
    static const size_t one_class[] = {1, 24, 64, 100, 4096, 4000, 20000};
    for (round = 0; round < 3 && !check_failures; round++) {
        for (i = 0; i < MANY; i++) {
            sizes[i] = one_class[(i + round) % 7];
            blocks[i] = (unsigned char*)malloc(sizes[i]);
            check_true("many blocks", blocks[i] != 0);
            if (!blocks[i]) return check_done();
            fill(blocks[i], sizes[i], (unsigned)i);
        }
        for (i = 0; i < MANY; i += 2) free(blocks[i]);
        for (i = 1; i < MANY; i += 2)
            if (!intact(blocks[i], sizes[i], (unsigned)i)) check_true("survivors intact", 0);
        for (i = 0; i < MANY; i += 2) {
            size_t k;
            blocks[i] = (unsigned char*)calloc(1, sizes[i]);
            check_true("calloc after free", blocks[i] != 0 && aligned(blocks[i], sizes[i]));
            for (k = 0; k < sizes[i]; k++)
                if (blocks[i][k]) break;
            if (k != sizes[i]) check_u64("calloc zeroes a reused block", sizes[i], ~0ull);
            fill(blocks[i], sizes[i], (unsigned)i);
        }
        for (i = 0; i < MANY; i++)
            if (!intact(blocks[i], sizes[i], (unsigned)i)) check_true("all blocks intact", 0);
        for (i = MANY - 1; i >= 0; i--) free(blocks[i]);
    }

    /* realloc chains: growing through every class into mapped blocks and back. */
    unsigned char* p = (unsigned char*)malloc(1);
    size_t n = 1;
    fill(p, n, 9);
    while (n < 300000 && !check_failures) {
        size_t m = n * 3 / 2 + 1;
        p = (unsigned char*)realloc(p, m);
        check_true("realloc grows", p != 0 && aligned(p, m));
        if (!p) return check_done();
        if (!intact(p, n, 9)) check_u64("realloc keeps the contents growing", n, m);
        fill(p, m, 9);
        n = m;
    }
    while (n > 1 && !check_failures) {
        size_t m = n / 3;
        p = (unsigned char*)realloc(p, m);
        check_true("realloc shrinks", p != 0 && aligned(p, m));
        if (!p) return check_done();
        if (!intact(p, m, 9)) check_u64("realloc keeps the contents shrinking", n, m);
        n = m;
    }
    free(p);
    return check_done();
}
