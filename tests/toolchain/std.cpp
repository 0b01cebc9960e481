// Prints the C++ standard the image was compiled for.
#include <termcalls.h>

int main() {
    napi_Printf((WSTR) "%ld\n", (long)__cplusplus);
    return 0;
}
