/* System-call round trip, native peer: getpid as many times as the first
 * argument says. */
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
    unsigned long n = argc > 1 ? strtoul(argv[1], 0, 10) : 0;
    for (unsigned long i = 0; i < n; i++) getpid();
    return 0;
}
