/* Hello in the standard C environment (trelk-std-cc): the C library's printf. */
#include <stdio.h>

int main(void) {
    printf("Hello from Norvane!\n");
    return 0;
}
