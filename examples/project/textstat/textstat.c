/*
 * Counts in one pass: each newline adds a line, and a word starts at each non-blank byte after a
 * blank or the start.
 */
#include "textstat.h"

static int is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

TextStats textstat_count(const char* text, uint64_t length) {
    TextStats s = {0, 0, length};
    int in_word = 0;
    for (uint64_t i = 0; i < length; i++) {
        if (text[i] == '\n') s.lines++;
        if (is_blank(text[i])) {
            in_word = 0;
        } else if (!in_word) {
            in_word = 1;
            s.words++;
        }
    }
    /* A last line without a newline still counts, so "no end\nline" gives 2 lines; empty text
       stays at 0. */
    if (length > 0 && text[length - 1] != '\n') s.lines++;
    return s;
}
