// Only the C++ main: it runs and its result is the exit status.
#include <termcalls.h>

int main(int, char**, char**) {
    napi_Output((WSTR) "C++ main\n");
    return 5;
}
