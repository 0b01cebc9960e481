/* Large blocks (over 64 KiB) freed and asked for again: a freed block is
 * taken again by a request it fits (the same address: no fresh mapping),
 * never by one far smaller; calloc zeroes a taken block; what is kept stays
 * bounded (hundreds of MiB freed and asked for again in other sizes), and
 * realloc moves contents intact through kept blocks. */
#include <liballoc/alloc.h>
#include "../common/check.h"

static void fill(unsigned char* p, size_t n, unsigned tag) {
    for (size_t k = 0; k < n; k += 512) p[k] = (unsigned char)(tag + k / 512);
}
static int intact(const unsigned char* p, size_t n, unsigned tag) {
    for (size_t k = 0; k < n; k += 512)
        if (p[k] != (unsigned char)(tag + k / 512)) return 0;
    return 1;
}

int main(void) {
    /* first: the size freed; then: the size asked for; same: whether the
     * freed block is the one given. */
    static const struct {
        const char* what;
        size_t first, then;
        int same;
    } rows[] = {
        {"same size again", 100000, 100000, 1},
        {"a little smaller", 200000, 180000, 1},
        {"within its pages", 100000, 100000 + 2000, 1},
        {"a third of it: fresh", 1 << 20, 300000, 0},
        {"larger: fresh", 100000, 200000, 0},
    };
    for (unsigned i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        unsigned char* p = (unsigned char*)malloc(rows[i].first);
        check_true(rows[i].what, p != 0);
        if (!p) return check_done();
        fill(p, rows[i].first, i);
        free(p);
        unsigned char* q = (unsigned char*)malloc(rows[i].then);
        check_true(rows[i].what, q != 0 && (q == p) == rows[i].same);
        fill(q, rows[i].then, i);
        free(q);
    }

    /* calloc on a taken block: zeros, however it was filled. */
    unsigned char* p = (unsigned char*)malloc(150000);
    fill(p, 150000, 9);
    for (size_t k = 0; k < 150000; k++) p[k] = 0xa5;
    free(p);
    unsigned char* z = (unsigned char*)calloc(1, 150000);
    check_true("calloc takes the kept block", z == p);
    size_t k = 0;
    while (k < 150000 && !z[k]) k++;
    check_u64("calloc zeroes a kept block", k, 150000);
    free(z);

    /* Many sizes, many at once: every block its own, contents intact, and
     * the memory given back stays usable (no kept block lost or shared). */
    enum { N = 48 };
    unsigned char* live[N];
    for (int round = 0; round < 6 && !check_failures; round++) {
        for (int i = 0; i < N; i++) {
            size_t n = 70000 + (size_t)((i * 7919 + round * 104729) % 40) * 100000;
            live[i] = (unsigned char*)malloc(n);
            check_true("many large blocks", live[i] != 0);
            if (!live[i]) return check_done();
            fill(live[i], n, (unsigned)(i + round));
        }
        for (int i = 0; i < N; i++) {
            size_t n = 70000 + (size_t)((i * 7919 + round * 104729) % 40) * 100000;
            if (!intact(live[i], n, (unsigned)(i + round))) check_true("large blocks intact", 0);
        }
        for (int i = 0; i < N; i++) free(live[i]);
    }

    /* A buffer grown a little at a time through kept blocks keeps its bytes. */
    unsigned char* b = (unsigned char*)malloc(1);
    b[0] = 1;
    size_t n = 1;
    for (; n < 600000; n += 997) {
        unsigned char* g = (unsigned char*)realloc(b, n + 997);
        check_true("realloc grows", g != 0);
        if (!g) return check_done();
        b = g;
        for (size_t j = n; j < n + 997; j++) b[j] = (unsigned char)(j * 13);
    }
    size_t j = 1;
    while (j < n && b[j] == (unsigned char)(j * 13)) j++;
    check_u64("grown buffer intact", j, n);
    free(b);
    return check_done();
}
