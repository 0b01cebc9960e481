/* The standard C library at work, one operation repeated as many times as
 * the second argument says; the first names the operation. Built twice from
 * this source: with trelk-std-cc for norvane-run, and with the host's gcc
 * against glibc as its peer. Each result feeds a sum the exit status depends
 * on, so that nothing is left out; the inputs vary with the step.
 *   g17, f2       snprintf of a double with "%.17g", "%.2f"
 *   strtod        a decimal number of 6 to 17 digits back to a double
 *   malloc        malloc of 100 KB, every byte written, free
 *   grow          a buffer grown a byte at a time with realloc to 200 KB
 *   strlen, memmove, memset   over 1 MiB (memmove by one byte, overlapping)
 *   pow, exp, log 1000 calls */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MIB (1 << 20)

static char big[MIB + 64];

static double value(unsigned long i) { return (double)(i * 2654435761u % 1000003) / 7.0 + (double)i * 1e-3; }

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: libc_loop OPERATION COUNT\n");
        return 2;
    }
    const char* op = argv[1];
    unsigned long n = strtoul(argv[2], NULL, 10);
    double sum = 0;
    char text[64];
    if (!strcmp(op, "g17") || !strcmp(op, "f2")) {
        const char* form = op[0] == 'g' ? "%.17g" : "%.2f";
        for (unsigned long i = 0; i < n; i++) sum += snprintf(text, sizeof text, form, value(i)) + text[3];
    } else if (!strcmp(op, "strtod")) {
        static char numbers[64][32];
        for (int k = 0; k < 64; k++) snprintf(numbers[k], sizeof numbers[k], "%.*g", 6 + k % 12, value((unsigned long)k));
        for (unsigned long i = 0; i < n; i++) sum += strtod(numbers[i % 64], NULL);
    } else if (!strcmp(op, "malloc")) {
        for (unsigned long i = 0; i < n; i++) {
            char* p = malloc(100000);
            if (!p) return 3;
            memset(p, (int)i, 100000);
            sum += p[i % 100000];
            free(p);
        }
    } else if (!strcmp(op, "grow")) {
        for (unsigned long i = 0; i < n; i++) {
            char* p = NULL;
            for (size_t len = 1; len <= 200000; len++) {
                char* q = realloc(p, len);
                if (!q) return 3;
                p = q;
                p[len - 1] = (char)len;
            }
            sum += p[i % 200000];
            free(p);
        }
    } else if (!strcmp(op, "strlen") || !strcmp(op, "memmove") || !strcmp(op, "memset")) {
        size_t (*volatile length)(const char*) = strlen;
        void* (*volatile move)(void*, const void*, size_t) = memmove;
        void* (*volatile fill)(void*, int, size_t) = memset;
        memset(big, 'x', MIB);
        for (unsigned long i = 0; i < n; i++) {
            if (op[3] == 'l') {
                big[i % 64 + MIB - 64] = 0;
                sum += (double)length(big);
                big[i % 64 + MIB - 64] = 'x';
            } else if (op[3] == 'm') {
                move(big + (i & 1), big + 1 - (i & 1), MIB);
                sum += big[i % MIB];
            } else {
                fill(big, (int)i, MIB);
                sum += big[i % MIB];
            }
        }
    } else if (!strcmp(op, "pow") || !strcmp(op, "exp") || !strcmp(op, "log")) {
        double (*volatile f2)(double, double) = pow;
        double (*volatile f1)(double) = op[0] == 'e' ? exp : log;
        for (unsigned long i = 0; i < n; i++)
            for (int k = 0; k < 1000; k++) {
                double x = 0.5 + (double)((i * 1000 + (unsigned long)k) % 4096) / 97.0;
                sum += op[0] == 'p' ? f2(x, 1.0 + x / 13.0) : f1(op[0] == 'e' ? x - 20 : x);
            }
    } else {
        fprintf(stderr, "libc_loop: unknown operation %s\n", op);
        return 2;
    }
    return sum == -1.0;
}
