// Built without exceptions, a library error still ends the program with the
// exception's type and message (and status 134), never silently.
#include <cstdio>
#include <string>

int main(int argc, char**) {
    std::puts("before");
    std::string text = argc > 5 ? "12" : "twelve";
    return std::stoi(text);
}
