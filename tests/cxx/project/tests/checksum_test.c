/*
 * Checks adler32 against known sums, prints each mismatch and then ok or FAIL, and exits nonzero
 * on any mismatch.
 */
#include <stdio.h>
#include <string.h>
#include "checksum.h"

int main(void) {
    static const struct {
        const char* text;
        unsigned sum;
    } cases[] = {{"", 1}, {"a", 0x00620062}, {"Wikipedia", 0x11E60398}};
    int bad = 0;
    for (unsigned i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        unsigned got = adler32(cases[i].text, strlen(cases[i].text));
        if (got != cases[i].sum) printf("adler32(\"%s\") = %08x, expected %08x\n", cases[i].text, got, cases[i].sum), bad++;
    }
    puts(bad ? "FAIL" : "ok");
    return bad != 0;
}
