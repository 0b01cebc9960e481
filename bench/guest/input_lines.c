/* Reads standard input line by line with napi_Input until its end; prints the count. */
#include <termcalls.h>

int main(void) {
    char line[1024]; /* the longest line napi_Input stores, and its terminator */
    int n = 0;
    while (napi_Input(line) >= 0) n++;
    napi_Printf("%d\n", n);
    return 0;
}
