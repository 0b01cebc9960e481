// Defines both entry candidates: only the C main may run.
#include <termcalls.h>

extern "C" int main(int, char**, char**) {
    napi_Output((WSTR) "C main\n");
    return 3;
}

// The C++ main(int, char**, char**), named by its symbol so both can coexist.
int cpp_main(int, char**, char**) __asm__("_Z4mainiPPcS0_");
int cpp_main(int, char**, char**) {
    napi_Output((WSTR) "C++ main\n");
    return 4;
}
