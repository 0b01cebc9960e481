/* A failed assertion: its message on standard error, then abort's status. */
#include <assert.h>
#include <stdio.h>

int main(void) {
    printf("before\n");
    int two = 2;
    assert(two == 3);
    printf("not reached\n");
    return 0;
}
