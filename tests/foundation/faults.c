/* Faults on purpose, chosen by the first argument, for the crash reports. */
#include <sysgate.h>

int zero;

__attribute__((noinline)) void write_null(void) { *(volatile int*)(uint64_t)zero = 1; }
__attribute__((noinline)) int divide(int a) { return a / zero; }
/* Recursion without end on purpose: the stack overflow report. */
#pragma clang diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) int recurse(int n) {
    volatile char pad[256];
    pad[0] = (char)n;
    return recurse(n + 1) + pad[0];
}
__attribute__((noinline)) void smash(const char* s) {
    char buf[8];
    int i;
    for (i = 0; s[i]; i++) buf[i] = s[i]; /* no bound: overruns buf */
    buf[7] = 0;
}

int main(int argc, char** argv, char** envp) {
    char c = argc > 1 ? argv[1][0] : 0;
    if (c == 'n') write_null();
    if (c == 'i') __builtin_trap();
    if (c == 'd') return divide(7);
    if (c == 's') return recurse(0);
    if (c == 'g') smash("a string much longer than eight bytes, reaching the guard");
    if (c == 'u') return (int)__nsys(7997) + (int)__nsys(7997);
    return 0;
}
