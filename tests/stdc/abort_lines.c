/* abort() and a failed assertion, one call below main, for the crash report:
 * no argument asserts, one more argument aborts. */
#include <assert.h>
#include <stdio.h>
#include <stdlib.h>

static void check(int v) {
    if (v > 1) abort(); /* @abort */
    assert(v == 0);     /* @assert */
}

int main(int argc, char** argv) {
    printf("before\n");
    check(argc); /* @main */
    printf("not reached\n");
    return 0;
}
