/* A console program that compiles only with the options written as separate
 * arguments: -D WHO=7 -I <tests/driver/pairs> -include pairs.h. */
#ifndef PAIRS_GREETING
#error "pairs.h was not included with -include"
#endif

int main(void) {
    napi_Printf("%s: %d\n", PAIRS_GREETING, WHO);
    return 0;
}
