/* napi_Printf's pieces: prints runs of 0, 1, 1022, 1023, 1024, 2046 and 2500
 * characters (argv[1] is the list), each followed by an end of line; the
 * checker matches the 7381/7386 calls and their sizes with its table. */
#include <termcalls.h>
#include <stdlib.h>

static char xs[2501];

int main(int argc, char** argv) {
    int i;
    for (i = 0; i < 2500; i++) xs[i] = (char)('a' + i % 26);
    for (i = 1; i < argc; i++) {
        int n = atoi(argv[i]);
        char keep = xs[n];
        xs[n] = 0;
        napi_Printf("%s", xs);
        xs[n] = keep;
        napi_EndLine();
    }
    return 0;
}
