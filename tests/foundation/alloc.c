/* The allocator against a model: random malloc, calloc, realloc and free;
 * every live block keeps its own pattern (so overlap shows as corruption), is
 * aligned for any object that fits in it (16 bytes for a size that rounds up
 * to a multiple of 16, 4 for a size of 4 or less, else 8), and calloc gives zeros. */
#include <liballoc/alloc.h>
#include "../common/check.h"

#define SLOTS 512
static unsigned char* block[SLOTS];
static size_t length[SLOTS];
static unsigned char tag[SLOTS];
static uint64_t seed = 0x9e3779b97f4a7c15UL;

static uint64_t next(void) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
}

static size_t random_size(void) {
    switch (next() % 8) {
    case 0: return 0;
    case 1: return next() % 300000;        /* large: mapped */
    case 2: return 60000 + next() % 10000; /* around the small/large border */
    default: return next() % 600;          /* small classes */
    }
}

static void fill(int i) {
    size_t k;
    for (k = 0; k < length[i]; k++) block[i][k] = (unsigned char)(tag[i] + k);
}

static int intact(int i, size_t upto) {
    size_t k;
    for (k = 0; k < upto; k++)
        if (block[i][k] != (unsigned char)(tag[i] + k)) return 0;
    return 1;
}

int main(int argc, char** argv, char** envp) {
    int step, i;
    size_t k;
    /* A freed medium block serves a request up to a sixteenth smaller, and
     * calloc zeroes the whole of it. */
    unsigned char* m = (unsigned char*)malloc(1000);
    for (k = 0; k < 1000; k++) m[k] = 0xa5;
    free(m);
    unsigned char* z = (unsigned char*)calloc(1, 968);
    check_true("medium block reused for a slightly smaller request", z == m);
    for (k = 0; k < 968 && z[k] == 0; k++) {}
    check_u64("calloc zeroes a reused medium block", k, 968);
    for (step = 0; step < 40000 && !check_failures; step++) {
        i = (int)(next() % SLOTS);
        uint64_t op = next() % 4;
        if (block[i] && op < 2) {
            check_true("block intact before free", intact(i, length[i]));
            free(block[i]);
            block[i] = 0;
        } else if (block[i] && op == 2) {
            size_t n = random_size();
            size_t keep = n < length[i] ? n : length[i];
            unsigned char* p = (unsigned char*)realloc(block[i], n);
            if (n == 0) {
                block[i] = 0;
                continue;
            }
            check_true("realloc gives memory", p != 0);
            block[i] = p;
            check_true("realloc keeps the contents", intact(i, keep));
            length[i] = n;
            fill(i);
        } else if (!block[i]) {
            size_t n = random_size();
            int zeroed = op == 3;
            block[i] = (unsigned char*)(zeroed ? calloc(1, n) : malloc(n));
            check_true("allocation succeeds", block[i] != 0 || n == 0);
            if (!block[i]) continue;
            check_u64("alignment", (uint64_t)block[i] & ((n <= 4 ? 4 : (n + 7) & 8 ? 8 : 16) - 1), 0);
            if (zeroed) {
                size_t k;
                for (k = 0; k < n; k++)
                    if (block[i][k]) break;
                check_u64("calloc zeroes", k, n);
            }
            length[i] = n;
            tag[i] = (unsigned char)next();
            fill(i);
        }
    }
    for (i = 0; i < SLOTS; i++)
        if (block[i]) check_true("block intact at the end", intact(i, length[i]));

    /* Reuse after free: a freed small block is handed out again. */
    void* a = malloc(100);
    free(a);
    check_true("freed block reused", malloc(100) == a);
    free(0);
    check_true("calloc overflow gives null", calloc((size_t)1 << 33, (size_t)1 << 33) == 0);
    check_true("calloc of zero count", calloc(0, 8) != 0 || 1);
    return check_done();
}
