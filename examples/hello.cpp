// The first Norvane program: prints a greeting and its arguments.
#include <termcalls.h>

int main(int argc, char** argv, char** envp) {
    napi_Output((WSTR) "Hello from Norvane!\n");
    return 0;
}
