// snprintf of rtcore against the C library's and stb_sprintf, on a mix of
// integer conversions and on strings. All three format the same values into
// the same 256-byte buffer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#define STB_SPRINTF_IMPLEMENTATION
#include <stb/stb_sprintf.h>

#include "nrv.h"

namespace {

using SnprintfFn = int (*)(char*, size_t, const char*, ...);

int stb_snprintf(char* buf, size_t n, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = stbsp_vsnprintf(buf, (int)n, fmt, ap);
    va_end(ap);
    return r;
}

constexpr int N = 64;
int ints[N];
unsigned uints[N];
long longs[N];
const char* words[N];

// Values of every magnitude, the same on every run.
void fill() {
    static const char* const pool[] = {"a",
                                       "key",
                                       "value",
                                       "Norvane",
                                       "application kit",
                                       "a longer string of forty-odd characters..",
                                       "/apps/system/shell.elf",
                                       ""};
    uint64_t x = 88172645463325252ull;
    for (int i = 0; i < N; i++) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        int digits = 1 + i % 10;
        uint64_t mod = 1;
        for (int d = 0; d < digits; d++) mod *= 10;
        ints[i] = (int)(x % mod) * (i % 3 == 0 ? -1 : 1);
        uints[i] = (unsigned)(x >> 32);
        longs[i] = (long)(x >> (i % 40)) * (i % 2 ? -1 : 1);
        words[i] = pool[i % 8];
    }
}

void BM_integers(benchmark::State& st, SnprintfFn fn) {
    char buf[256];
    benchmark::DoNotOptimize(fn);
    int i = 0;
    for (auto _ : st) {
        int k = i++ & (N - 1);
        benchmark::DoNotOptimize(fn(buf, sizeof buf, "%d %u %x|%08X %-6ld %+d %lu %o %5d %zu", ints[k], uints[k],
                                    uints[k], uints[(k + 1) & (N - 1)], longs[k], ints[(k + 7) & (N - 1)],
                                    (unsigned long)longs[(k + 3) & (N - 1)], uints[k] & 0xffff, ints[k] % 1000,
                                    (size_t)k));
        benchmark::ClobberMemory();
    }
}

void BM_strings(benchmark::State& st, SnprintfFn fn) {
    char buf[256];
    benchmark::DoNotOptimize(fn);
    int i = 0;
    for (auto _ : st) {
        int k = i++ & (N - 1);
        benchmark::DoNotOptimize(fn(buf, sizeof buf, "%s=%-12s [%20s] %s: %s", words[k], words[(k + 1) & (N - 1)],
                                    words[(k + 2) & (N - 1)], words[(k + 5) & (N - 1)], words[(k + 3) & (N - 1)]));
        benchmark::ClobberMemory();
    }
}

SnprintfFn glibc_snprintf = snprintf;

BENCHMARK_CAPTURE(BM_integers, ours, nrv_snprintf);
BENCHMARK_CAPTURE(BM_integers, glibc, glibc_snprintf);
BENCHMARK_CAPTURE(BM_integers, stb, stb_snprintf);
BENCHMARK_CAPTURE(BM_strings, ours, nrv_snprintf);
BENCHMARK_CAPTURE(BM_strings, glibc, glibc_snprintf);
BENCHMARK_CAPTURE(BM_strings, stb, stb_snprintf);

// The three must do the same work: warn when their texts differ.
void compare_outputs() {
    char ours[256], theirs[256];
    int diff = 0;
    for (int k = 0; k < N; k++) {
        nrv_snprintf(ours, sizeof ours, "%d %u %x|%08X %-6ld", ints[k], uints[k], uints[k], uints[k], longs[k]);
        snprintf(theirs, sizeof theirs, "%d %u %x|%08X %-6ld", ints[k], uints[k], uints[k], uints[k], longs[k]);
        diff += strcmp(ours, theirs) != 0;
        nrv_snprintf(ours, sizeof ours, "%s=%-12s [%20s]", words[k], words[k], words[k]);
        snprintf(theirs, sizeof theirs, "%s=%-12s [%20s]", words[k], words[k], words[k]);
        diff += strcmp(ours, theirs) != 0;
    }
    if (diff) fprintf(stderr, "bench_snprintf: warning: %d texts differ from the C library's\n", diff);
}

}  // namespace

int main(int argc, char** argv) {
    fill();
    compare_outputs();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
