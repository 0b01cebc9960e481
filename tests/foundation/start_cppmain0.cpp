// A C++ program with the plain main(): it runs too.
#include <termcalls.h>

int main() {
    napi_Output((WSTR) "plain main\n");
    return 6;
}
