// Hello in the standard C++ environment with what the first environment had:
// a std::string and the C library's printf.
#include <cstdio>
#include <string>

int main() {
    std::string who = "Norvane";
    std::printf("Hello from %s!\n", who.c_str());
    return 0;
}
