/* Prints the C standard the image was compiled for. */
#include <termcalls.h>

int main(void) {
    napi_Printf((WSTR) "%ld\n", (long)__STDC_VERSION__);
    return 0;
}
