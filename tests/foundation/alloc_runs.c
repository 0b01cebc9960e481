/* Blocks above 4 KiB up to 64 KiB: memory freed by one size serves the
 * others. A string grown piece by piece (each new copy a little larger, the
 * old ones freed a few copies later) stays within a few times its own size
 * however many sizes it passes through; neighbouring freed blocks join and
 * serve a request neither holds alone; calloc zeroes what it takes again;
 * blocks of random sizes freed in random order keep their contents; and
 * large blocks freed in numbers come back whole and zeroed by calloc. */
#include <liballoc/alloc.h>
#include "../common/check.h"

size_t malloc_usable_size(void* p);

/* Every 64th byte and the last one carry a pattern of the tag. */
static unsigned char pattern(size_t k, unsigned tag) { return (unsigned char)(tag * 31 + k / 64 + k % 64 * 7); }
static void fill(unsigned char* p, size_t n, unsigned tag) {
    for (size_t k = 0; k < n; k += 64) p[k] = pattern(k, tag);
    p[n - 1] = pattern(n - 1, tag);
}
static int prefix_intact(const unsigned char* p, size_t n, unsigned tag) {
    for (size_t k = 0; k < n; k += 64)
        if (p[k] != pattern(k, tag)) return 0;
    return 1;
}
static int intact(const unsigned char* p, size_t n, unsigned tag) {
    return prefix_intact(p, n, tag) && p[n - 1] == pattern(n - 1, tag);
}
static int zeros(const unsigned char* p, size_t n) {
    for (size_t k = 0; k < n; k++)
        if (p[k]) return 0;
    return 1;
}

static unsigned rnd = 12345;
static unsigned next_random(void) {
    rnd = rnd * 1103515245u + 12345u;
    return rnd >> 8;
}

int main(void) {
    /* A growing string: copies of 4.1 KiB up to 60 KiB, 40 bytes more each,
     * every copy freed eight copies later; ten times over. The addresses it
     * covers stay within 2 MiB (each size kept for itself would need about
     * ten times that). */
    enum { LAG = 8 };
    unsigned char* lag[LAG] = {0};
    size_t lag_n[LAG] = {0};
    uintptr_t lo = ~(uintptr_t)0, hi = 0;
    unsigned step = 0;
    for (int round = 0; round < 10 && !check_failures; round++) {
        for (size_t n = 4200; n <= 60000; n += 40, step++) {
            unsigned char* p = (unsigned char*)malloc(n);
            check_true("growing string: malloc", p != 0);
            if (!p) return check_done();
            fill(p, n, step);
            if ((uintptr_t)p < lo) lo = (uintptr_t)p;
            if ((uintptr_t)p + n > hi) hi = (uintptr_t)p + n;
            unsigned slot = step % LAG;
            if (lag[slot]) {
                if (!intact(lag[slot], lag_n[slot], step - LAG)) check_true("growing string: copies intact", 0);
                free(lag[slot]);
            }
            lag[slot] = p;
            lag_n[slot] = n;
        }
    }
    check_true("growing string: within 2 MiB of addresses", hi - lo < (2u << 20));
    for (int i = 0; i < LAG; i++) free(lag[i]);

    /* Two neighbours freed: a request larger than either, up to their sum,
     * takes the memory they held (no fresh pages). */
    unsigned char* a = (unsigned char*)malloc(36000);
    unsigned char* b = (unsigned char*)malloc(36000);
    unsigned char* after = (unsigned char*)malloc(36000);
    check_true("neighbours: allocated", a && b && after);
    if (!a || !b || !after) return check_done();
    unsigned char* first = a < b ? a : b;
    check_true("neighbours: adjacent", (size_t)(a > b ? a - b : b - a) <= 36864);
    free(a);
    free(b);
    unsigned char* joined = (unsigned char*)malloc(65000);
    check_true("neighbours: joined run taken", joined == first);
    fill(joined, 65000, 7);
    check_true("neighbours: intact", intact(joined, 65000, 7));
    free(joined);
    free(after);

    /* calloc on memory freed by other sizes: zero over every byte asked for. */
    static const size_t dirty[] = {64000, 30000, 9000, 4200};
    static const size_t asked[] = {5000, 12345, 64000, 4097, 40000};
    unsigned char* d[4];
    for (int i = 0; i < 4; i++) {
        d[i] = (unsigned char*)malloc(dirty[i]);
        if (!d[i]) return check_done();
        for (size_t k = 0; k < dirty[i]; k++) d[i][k] = 0xa5;
    }
    for (int i = 0; i < 4; i++) free(d[i]);
    for (unsigned i = 0; i < sizeof asked / sizeof asked[0]; i++) {
        unsigned char* z = (unsigned char*)calloc(1, asked[i]);
        check_true("calloc: zeroed", z && zeros(z, asked[i]));
        check_true("calloc: usable size", z && malloc_usable_size(z) >= asked[i]);
        free(z);
    }

    /* Random sizes from 4097 bytes to 64 KiB, freed in random order,
     * reallocated now and then: every live block keeps its contents. */
    enum { LIVE = 300 };
    static unsigned char* live[LIVE];
    static size_t live_n[LIVE];
    static unsigned live_tag[LIVE];
    for (unsigned it = 0; it < 20000 && !check_failures; it++) {
        unsigned i = next_random() % LIVE;
        if (live[i]) {
            if (!intact(live[i], live_n[i], live_tag[i])) check_true("random: intact", 0);
            if (next_random() % 4 == 0) {
                size_t n = 4097 + next_random() % (65536 - 4097 + 1);
                unsigned char* q = (unsigned char*)realloc(live[i], n);
                check_true("random: realloc", q != 0);
                if (!q) return check_done();
                if (!prefix_intact(q, n < live_n[i] ? n : live_n[i], live_tag[i]))
                    check_true("random: realloc keeps contents", 0);
                live[i] = q;
                live_n[i] = n;
                live_tag[i] = it;
                fill(q, n, it);
            } else {
                free(live[i]);
                live[i] = 0;
            }
        } else {
            size_t n = 4097 + next_random() % (65536 - 4097 + 1);
            live[i] = (unsigned char*)malloc(n);
            check_true("random: malloc", live[i] != 0);
            if (!live[i]) return check_done();
            live_n[i] = n;
            live_tag[i] = it;
            fill(live[i], n, it);
        }
    }
    for (unsigned i = 0; i < LIVE; i++)
        if (live[i]) {
            if (!intact(live[i], live_n[i], live_tag[i])) check_true("random: intact at the end", 0);
            free(live[i]);
        }

    /* Large blocks freed in numbers (the older ones give their pages back):
     * each taken again by calloc is zero, and holds what is written. */
    enum { BIG = 8 };
    unsigned char* big[BIG];
    for (int i = 0; i < BIG; i++) {
        big[i] = (unsigned char*)malloc(400000);
        if (!big[i]) return check_done();
        for (size_t k = 0; k < 400000; k++) big[i][k] = 0x5a;
    }
    for (int i = 0; i < BIG; i++) free(big[i]);
    for (int i = 0; i < BIG; i++) {
        big[i] = (unsigned char*)calloc(400000, 1);
        check_true("large again: zeroed", big[i] && zeros(big[i], 400000));
        if (!big[i]) return check_done();
        fill(big[i], 400000, (unsigned)i);
    }
    for (int i = 0; i < BIG; i++) {
        check_true("large again: intact", intact(big[i], 400000, (unsigned)i));
        free(big[i]);
    }
    return check_done();
}
