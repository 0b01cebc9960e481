/* One line of text in each script, drawn at size 24 at x = 10, one line every
 * 40 pixels; beside each (x = 400), one letter of it alone where scripts.py
 * needs one (the letter a right-to-left line starts with, which must be its rightmost), and at
 * (600, 10) a character no font has, whose empty box scripts.py looks for.
 * Prints, for each line, the width DrawTextl stored, the width CalcTextWidth
 * gives and the sum of its characters' widths alone. */
#include <termcalls.h>
#include <wincalls.h>

static const struct {
    const char* name;
    const char* text;
    const char* alone;
} lines[] = {
    {"latin", "Hello, world", ""},
    {"greek", "Καλημέρα κόσμε", ""},
    {"cyrillic", "Привет, мир", ""},
    {"cjk", "你好世界", ""},
    {"arabic", "مرحبا", ""},
    {"hebrew", "שלום", "ש"},
    {"devanagari", "नमस्ते", ""},
    {"emoji", "😀👍", ""},
};

/* The sum of the widths of text's characters, each measured alone. */
static UINT64 alone_sum(const char* s) {
    UINT64 sum = 0;
    char one[5];
    while (*s) {
        int n = 1;
        while ((s[n] & 0xC0) == 0x80) n++;
        for (int i = 0; i < n; i++) one[i] = s[i];
        one[n] = 0;
        sum += napi_CalcTextWidth(one, 24);
        s += n;
    }
    return sum;
}

int main(void) {
    HDLE win;
    NWINDOW nw = {720, 340, "Scripts", 0};
    napi_CreateWindow(&win, &nw);
    for (unsigned i = 0; i < sizeof lines / sizeof lines[0]; i++) {
        UINT32 drawn = 0;
        UINT32 y = 10 + 40 * i;
        napi_DrawTextl(win, 10, y, (WSTR)lines[i].text, 24, 0x000000FF, &drawn);
        if (lines[i].alone[0]) napi_DrawText(win, 400, y, (WSTR)lines[i].alone, 24, 0x000000FF);
        napi_Printf("%s %u %u %u\n", lines[i].name, (unsigned)drawn, (unsigned)napi_CalcTextWidth((WSTR)lines[i].text, 24),
                    (unsigned)alone_sum(lines[i].text));
    }
    napi_DrawText(win, 600, 10, "\xF4\x8F\xBF\xBD", 24, 0x000000FF); /* U+10FFFD: a private character no font has */
    napi_RefreshWindow(win);
    return 0;
}
