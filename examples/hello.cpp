// The first Norvane program: greets, shows its arguments and ends with the
// number of arguments it was given.
#include <termcalls.h>

int main(int argc, char** argv, char** envp) {
    napi_Printf((WSTR) "Hello from Norvane!\n");
    for (int i = 1; i < argc; i++) napi_Printf((WSTR) "argument %d: %s\n", i, argv[i]);
    return argc - 1;
}
