// Memory and string functions of rtcore against the C library's, at 16 B,
// 4 KiB and 1 MiB. Both are called through the same kind of function pointer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "nrv.h"

namespace {

using CopyFn = void* (*)(void*, const void*, size_t);
using SetFn = void* (*)(void*, int, size_t);
using LenFn = size_t (*)(const char*);
using CmpFn = int (*)(const char*, const char*);

constexpr size_t MAX = 1 << 20;

char* buffer(char fill) {
    char* p = (char*)aligned_alloc(64, MAX + 64);
    memset(p, fill, MAX + 64);
    return p;
}

void BM_memcpy(benchmark::State& st, CopyFn fn) {
    size_t n = (size_t)st.range(0);
    benchmark::DoNotOptimize(fn);  // no call is folded into the loop
    char *src = buffer('s'), *dst = buffer('d');
    for (auto _ : st) {
        fn(dst, src, n);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed((int64_t)(st.iterations() * n));
    free(src);
    free(dst);
}

void BM_memset(benchmark::State& st, SetFn fn) {
    size_t n = (size_t)st.range(0);
    benchmark::DoNotOptimize(fn);
    char* dst = buffer('d');
    for (auto _ : st) {
        fn(dst, 0x5a, n);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed((int64_t)(st.iterations() * n));
    free(dst);
}

// A string of n bytes, its terminator included.
char* text(size_t n, char fill) {
    char* p = buffer(fill);
    p[n - 1] = 0;
    return p;
}

void BM_strlen(benchmark::State& st, LenFn fn) {
    size_t n = (size_t)st.range(0);
    benchmark::DoNotOptimize(fn);
    char* s = text(n, 'x');
    for (auto _ : st) benchmark::DoNotOptimize(fn(s));
    st.SetBytesProcessed((int64_t)(st.iterations() * n));
    free(s);
}

// Two equal strings: the comparison walks them whole.
void BM_strcmp(benchmark::State& st, CmpFn fn) {
    size_t n = (size_t)st.range(0);
    benchmark::DoNotOptimize(fn);
    char *a = text(n, 'x'), *b = text(n, 'x');
    for (auto _ : st) benchmark::DoNotOptimize(fn(a, b));
    st.SetBytesProcessed((int64_t)(st.iterations() * n));
    free(a);
    free(b);
}

void sizes(benchmark::internal::Benchmark* b) { b->Arg(16)->Arg(4096)->Arg(MAX); }

CopyFn glibc_memcpy = memcpy;
SetFn glibc_memset = memset;
LenFn glibc_strlen = strlen;
CmpFn glibc_strcmp = strcmp;

BENCHMARK_CAPTURE(BM_memcpy, ours, nrv_memcpy)->Apply(sizes);
BENCHMARK_CAPTURE(BM_memcpy, glibc, glibc_memcpy)->Apply(sizes);
BENCHMARK_CAPTURE(BM_memset, ours, nrv_memset)->Apply(sizes);
BENCHMARK_CAPTURE(BM_memset, glibc, glibc_memset)->Apply(sizes);
BENCHMARK_CAPTURE(BM_strlen, ours, nrv_strlen)->Apply(sizes);
BENCHMARK_CAPTURE(BM_strlen, glibc, glibc_strlen)->Apply(sizes);
BENCHMARK_CAPTURE(BM_strcmp, ours, nrv_strcmp)->Apply(sizes);
BENCHMARK_CAPTURE(BM_strcmp, glibc, glibc_strcmp)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
