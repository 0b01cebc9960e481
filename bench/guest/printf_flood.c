/* Console output: writes the first argument's number of megabytes (10^6 bytes)
 * with napi_Printf, in formatted lines of 64 characters. */
#include <termcalls.h>

#include "count.h"

static const char* const names[4] = {"alpha", "bravo-charlie", "delta echo foxtrot", "golf"};

int main(int argc, char** argv, char** envp) {
    uint64_t lines = (argc > 1 ? count_of(argv[1]) : 0) * 1000000 / 64;
    for (uint64_t i = 0; i < lines; i++)
        napi_Printf((WSTR) "line %08u: %08x %-26s %12u\n", (unsigned)(i % 100000000), (unsigned)(i * 2654435761u),
                    names[i % 4], (unsigned)(i * 7));
    return 0;
}
