/* Thread-local variables in the standard environment: initial values as
 * written (not norvane-run's thread block), each variable its own storage. */
#include <stdio.h>
#include <string.h>

static __thread long counter = 1234;
static _Thread_local char name[16] = "norvane";
_Thread_local double zeroed[4];
static __thread int flip = 1;

static long bump(void) { return ++counter; }

int main(void) {
    int bad = 0;
    bad |= counter != 1234;
    bad |= strcmp(name, "norvane") != 0;
    bad |= zeroed[0] != 0 || zeroed[3] != 0;
    bad |= bump() != 1235 || counter != 1235;
    zeroed[2] = 2.5;
    strcpy(name, "changed");
    flip = !flip;
    bad |= zeroed[2] != 2.5 || strcmp(name, "changed") != 0 || flip != 0 || counter != 1235;
    bad |= (void*)&counter == (void*)name || (void*)&flip == (void*)zeroed;
    printf("%s %ld %s %d\n", bad ? "bad" : "ok", counter, name, flip);
    return bad;
}
