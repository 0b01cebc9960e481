/* The two C libraries of a standard program: standard names are the C
 * library's (floating-point formats, precision on strings, memcmp's byte
 * difference), while the native calls keep the runtime's own engine (%b,
 * precision ignored for strings). */
#include <stdio.h>
#include <string.h>
#include <termcalls.h>

#pragma clang diagnostic ignored "-Wformat" /* %b and %.1s as the runtime's engine reads them */

int main(int argc, char** argv) {
    char buf[32], a[2] = {'a', 0}, c[2] = {'c', 0};
    a[0] += argc > 9; /* known only at run time: the call is not folded away */
    (void)argv;
    snprintf(buf, sizeof buf, "%.2f|%.1s", 1.5, "xyz");
    printf("standard: %s %d\n", buf, memcmp(a, c, 1));
    fflush(stdout);
    napi_Printf("runtime: %b|%.1s\n", 5, "xyz");
    printf("%s\n", "back to the stream");
    return 0;
}
