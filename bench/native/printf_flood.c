/* Console output, native peer: the same lines as guest/printf_flood.c with
 * the C library's printf. */
#include <stdio.h>
#include <stdlib.h>

static const char* const names[4] = {"alpha", "bravo-charlie", "delta echo foxtrot", "golf"};

int main(int argc, char** argv) {
    unsigned long lines = (argc > 1 ? strtoul(argv[1], 0, 10) : 0) * 1000000 / 64;
    for (unsigned long i = 0; i < lines; i++)
        printf("line %08u: %08x %-26s %12u\n", (unsigned)(i % 100000000), (unsigned)(i * 2654435761u), names[i % 4],
               (unsigned)(i * 7));
    return 0;
}
