/* The first program of a newcomer, in the kit's runtime. */
#include <termcalls.h>

int main(void) {
    napi_Printf("hello\n");
    return 0;
}
