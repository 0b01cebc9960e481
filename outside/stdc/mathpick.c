/* log, log2 and pow in two builds of the same source: one for any x86-64
 * processor, one with fused multiply-add (and the VEX encoding it needs),
 * which rounds once where the other rounds twice and is faster. The first
 * call of each function asks the processor (cpuid, and xgetbv for the
 * system's saving of the AVX registers) and sets the function's pointer to
 * the build that runs here; later calls go through the pointer at once. */
#include <cpuid.h>
#include <stdint.h>

double __log_baseline(double x);
double __log_fma(double x);
double __log2_baseline(double x);
double __log2_fma(double x);
double __pow_baseline(double x, double y);
double __pow_fma(double x, double y);

/* Whether the processor has FMA and AVX and the system saves the AVX
 * registers (XCR0 bits 1 and 2) across switches. */
static int fma_usable(void) {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
    const unsigned need = bit_FMA | bit_AVX | bit_OSXSAVE;
    if ((c & need) != need) return 0;
    unsigned lo, hi;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (lo & 6) == 6;
}

static double log_first(double x);
static double log2_first(double x);
static double pow_first(double x, double y);
static double (*log_pick)(double) = log_first;
static double (*log2_pick)(double) = log2_first;
static double (*pow_pick)(double, double) = pow_first;

static void pick(void) {
    int fma = fma_usable();
    log_pick = fma ? __log_fma : __log_baseline;
    log2_pick = fma ? __log2_fma : __log2_baseline;
    pow_pick = fma ? __pow_fma : __pow_baseline;
}

static double log_first(double x) {
    pick();
    return log_pick(x);
}
static double log2_first(double x) {
    pick();
    return log2_pick(x);
}
static double pow_first(double x, double y) {
    pick();
    return pow_pick(x, y);
}

double log(double x) { return log_pick(x); }
double log2(double x) { return log2_pick(x); }
double pow(double x, double y) { return pow_pick(x, y); }
