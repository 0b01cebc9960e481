/* Crashes for the crash report: a null write two calls below main. */
#include <termcalls.h>

int* volatile target;

__attribute__((noinline)) void store(int v) {
    *target = v; /* @fault */
}

__attribute__((noinline)) int deeper(int v) {
    store(v + 1); /* @call */
    return v;
}

int main(int argc, char** argv) {
    int r = deeper(argc); /* @main */
    napi_Printf("not reached %d\n", r);
    return 0;
}
