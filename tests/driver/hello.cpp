// A console program for the driver's end-to-end builds.
#include <termcalls.h>

template <typename T>
static T twice(T value) { return value + value; }

int main(int argc, char** argv, char** envp) {
    napi_Printf("hello from C++: %d\n", twice(21));
    return 0;
}
