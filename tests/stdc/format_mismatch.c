/* Mismatched printf-style arguments: -Wall warns at compile time. */
#include <stdio.h>
#include <termcalls.h>

int main(void) {
    char buf[16];
    snprintf(buf, sizeof buf, "%s", 42);
    napi_Printf("%d\n", "text");
    return 0;
}
