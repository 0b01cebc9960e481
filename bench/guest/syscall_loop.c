/* System-call round trip: issues the readiness poll (answered at once once the
 * program runs) as many times as the first argument says. */
#include <sysgate.h>

#include "count.h"

int main(int argc, char** argv, char** envp) {
    uint64_t n = argc > 1 ? count_of(argv[1]) : 0;
    for (uint64_t i = 0; i < n; i++) __nsys(SYS_WAITREADY);
    return 0;
}
