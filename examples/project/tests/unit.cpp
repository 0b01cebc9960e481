// textstat_count on a table of texts; prints each failure and ends with 1.
#include <termcalls.h>
#include <string.h>
#include <textstat.h>

namespace {

struct Case {
    const char* text;
    uint64_t lines, words;
};

// Covers empty text, a missing final newline, runs of blanks and tabs, and newlines alone; bytes
// is not listed and is checked against strlen.
const Case cases[] = {
    {"", 0, 0},
    {"one", 1, 1},
    {"one\n", 1, 1},
    {"two words\nand three more\n", 2, 5},
    {"  spaced \t out  ", 1, 2},
    {"\n\n\n", 3, 0},
    {"no end\nline", 2, 3},
};

}  // namespace

int main() {
    int failures = 0;
    for (const Case& c : cases) {
        TextStats s = textstat_count(c.text, strlen(c.text));
        // A case fails if lines, words or bytes differ, but the message prints only lines and
        // words.
        if (s.lines != c.lines || s.words != c.words || s.bytes != strlen(c.text)) {
            napi_Printf((WSTR) "FAIL \"%s\": %lu lines, %lu words\n", c.text, (unsigned long)s.lines,
                        (unsigned long)s.words);
            failures++;
        }
    }
    napi_Output((WSTR)(failures ? "FAILED\n" : "ok\n"));
    // Exit status 1 if any case failed, 0 if all passed.
    return failures ? 1 : 0;
}
