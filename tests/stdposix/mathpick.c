/* log, log2 and pow choose once between their build for any processor and
 * their fused multiply-add build. Over sweeps of each function's ranges (near
 * 1, wide, subnormal, pow's large and negative exponents): where the
 * processor runs the second, both builds agree within 1 ulp and the public
 * name gives the second's bits; elsewhere it gives the first's. Prints one
 * line per row: the row, the inputs tried, those where the builds differ. */
#include <cpuid.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

double __log_baseline(double), __log_fma(double), __log2_baseline(double), __log2_fma(double);
double __pow_baseline(double, double), __pow_fma(double, double);

static int fma_usable(void) {
    unsigned a, b, c, d, lo, hi;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
    if ((c & (bit_FMA | bit_AVX | bit_OSXSAVE)) != (bit_FMA | bit_AVX | bit_OSXSAVE)) return 0;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (lo & 6) == 6;
}

static uint64_t bits(double x) {
    uint64_t u;
    memcpy(&u, &x, sizeof u);
    return u;
}

/* Distance in units in the last place between two results of one sign
 * (NaNs equal when both are NaN). */
static uint64_t ulps(double a, double b) {
    if (a != a || b != b) return (a != a) == (b != b) ? 0 : ~(uint64_t)0;
    uint64_t x = bits(a), y = bits(b);
    if ((x ^ y) >> 63) return a == b ? 0 : ~(uint64_t)0;
    return x > y ? x - y : y - x;
}

int main(void) {
    static const struct {
        const char* what;
        int fn; /* 0 log, 1 log2, 2 pow */
        double lo, hi, y_lo, y_hi;
    } rows[] = {
        {"log near 1", 0, 0.9, 1.1, 0, 0},
        {"log wide", 0, 1e-300, 1e300, 0, 0},
        {"log subnormal", 0, 4.9e-324, 2.2e-308, 0, 0},
        {"log2 near 1", 1, 0.9, 1.1, 0, 0},
        {"log2 wide", 1, 1e-300, 1e300, 0, 0},
        {"pow small", 2, 0.5, 2.0, -40, 40},
        {"pow large exponents", 2, 1e-3, 1e3, -300, 300},
        {"pow near 1", 2, 0.999, 1.001, -1e6, 1e6},
    };
    int fma = fma_usable(), failed = 0;
    const int n = 100000;
    for (unsigned r = 0; r < sizeof rows / sizeof *rows; r++) {
        int differ = 0;
        for (int i = 0; i < n; i++) {
            double t = (double)i / n, x, y = 0;
            /* wide ranges step geometrically, narrow ones linearly */
            if (rows[r].hi / rows[r].lo > 100) x = rows[r].lo * pow(rows[r].hi / rows[r].lo, t);
            else x = rows[r].lo + (rows[r].hi - rows[r].lo) * t;
            if (rows[r].fn == 2) y = rows[r].y_lo + (rows[r].y_hi - rows[r].y_lo) * (double)((i * 7919) % n) / n;
            double base, fast = 0, got;
            if (rows[r].fn == 0) base = __log_baseline(x), got = log(x), fast = fma ? __log_fma(x) : base;
            else if (rows[r].fn == 1) base = __log2_baseline(x), got = log2(x), fast = fma ? __log2_fma(x) : base;
            else base = __pow_baseline(x, y), got = pow(x, y), fast = fma ? __pow_fma(x, y) : base;
            if (bits(got) != bits(fast) && !(got != got && fast != fast)) {
                if (!failed++) printf("FAIL %s: %a gives %a, the chosen build %a\n", rows[r].what, x, got, fast);
            }
            if (ulps(base, fast) > 1) {
                if (!failed++) printf("FAIL %s: %a %a: builds %a and %a\n", rows[r].what, x, y, base, fast);
            }
            differ += bits(base) != bits(fast);
        }
        printf("%s: %d tried, %d differ by 1 ulp\n", rows[r].what, n, differ);
    }
    puts(failed ? "FAILED" : "ok");
    return failed != 0;
}
