/* Console input: "line" reads lines with napi_Input into a buffer of the
 * longest line plus a guard, printing each as "length [text] result" until
 * end of input; "key" prints the result of each one-key call until end of
 * input; "onekey" reads one key with napi_Getch. "serial" sends two texts to
 * the serial output. */
#include <termcalls.h>
#include <string.h>
#include "../common/check.h"

#define LINE_MAX_STORED 1023 /* norvane-run's longest line */
#define GUARD 64

static char buf[LINE_MAX_STORED + 1 + GUARD];

static int lines(void) {
    int i;
    for (;;) {
        memset(buf, '#', sizeof buf);
        /* napi_Input's result: the characters stored, -1 at the end of input. */
        int64_t r = napi_Input(buf);
        napi_Printf("%d [%s] %d\n", (int)strlen(buf), buf, (int)r);
        for (i = LINE_MAX_STORED + 1; i < (int)sizeof buf; i++) check_true("guard after the longest line", buf[i] == '#');
        if (r < 0) break;
    }
    memset(buf, '#', sizeof buf);
    check_true("napi_Input answers -1 at the end of input", napi_Input(buf) == -1);
    check_str("napi_Input at the end of input", buf, "");
    return check_failures;
}

static int keys(void) {
    for (;;) {
        int64_t r = (int64_t)__nsys(SYS_GETCH);
        napi_Printf("%d\n", (int)r);
        if (r < 0) return 0;
    }
}

int main(int argc, char** argv) {
    if (argc > 1 && !strcmp(argv[1], "line")) return lines();
    if (argc > 1 && !strcmp(argv[1], "key")) return keys();
    if (argc > 1 && !strcmp(argv[1], "onekey")) {
        napi_Printf("%c\n", napi_Getch());
        return 0;
    }
    if (argc > 1 && !strcmp(argv[1], "serial")) {
        napi_OutputSerial((WSTR) "to the serial line\n");
        napi_OutputSerial((WSTR) "second\n");
        return 0;
    }
    return 2;
}
