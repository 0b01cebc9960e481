/* A console program for the driver's end-to-end builds. */
#include <termcalls.h>

int main(int argc, char** argv) {
    (void)argv;
    napi_Printf("hello from C: %d arguments\n", argc);
    return 0;
}
