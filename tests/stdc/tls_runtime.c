/* A thread-local variable in a program built with the runtime's drivers:
 * norvane-run refuses the image instead of running it wrongly. */
#include <termcalls.h>

static __thread long counter = 1234;

int main(void) {
    napi_Printf("%d\n", (int)counter);
    return 0;
}
