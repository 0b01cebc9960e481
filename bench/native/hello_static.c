/* Start to exit, native peer: a statically linked hello. */
#include <stdio.h>

int main(void) {
    fputs("Hello from Linux!\n", stdout);
    return 0;
}
