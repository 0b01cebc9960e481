// The engine at the Writer level, from C++: a refusing sink, one argument
// list shared by consecutive consumers, the buffer handlers, and the exported
// pieces wnumber, wfmt_arg and skip_atoi called directly.
#include <ctype.h>
#include <rtcore.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "../common/check.h"

// A sink that records every character offered and answers `answer`.
struct Recorder {
    // Holds the first 255 characters offered, always zero-terminated.
    char text[256];
    // Counts every offer, including those past what text can hold.
    size_t calls;
    uint8_t answer;
};

// Stores ch while fewer than 255 have been seen, then puts the terminator after the newest stored
// character, capped at index 255; after 300 offers text keeps the first 255 and calls reads 300.
static uint8_t record(Writer* writer, char ch) {
    Recorder* r = (Recorder*)writer->data;
    if (r->calls < sizeof r->text - 1) r->text[r->calls] = ch;
    r->calls++;
    r->text[r->calls < sizeof r->text ? r->calls : sizeof r->text - 1] = 0;
    return r->answer;
}

// Resets the recorder before each use so count and text start empty, then returns vwprintf's count
// for comparison with calls.
static size_t record_format(Recorder* r, uint8_t answer, const char* fmt, ...) {
    Writer w = {r, record};
    r->calls = 0;
    r->text[0] = 0;
    r->answer = answer;
    va_list ap;
    va_start(ap, fmt);
    size_t n = vwprintf(&w, fmt, ap);
    va_end(ap);
    return n;
}

// Every character reaches the handler and counts, whatever it answers.
static void refusing_sink() {
    // Whatever the sink answers, the text is "ab", then 7 padded to width 5 as "    7", then
    // "xyz": ten characters, each offered and counted exactly once.
    static const struct {
        uint8_t answer;
        const char* want;
    } rows[] = {{0, "ab    7xyz"}, {1, "ab    7xyz"}, {0xFF, "ab    7xyz"}};
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        Recorder r;
        size_t n = record_format(&r, rows[i].answer, "ab%5d%s", 7, "xyz");
        check_str("refusing sink text", r.text, rows[i].want);
        check_u64("refusing sink count", n, strlen(rows[i].want));
        check_u64("refusing sink calls", r.calls, strlen(rows[i].want));
    }
}

// Two consumers of one list: the second starts where the first stopped.
static void two_formats(char* out1, char* out2, const char* f1, const char* f2, ...) {
    // Both calls get the same ap; the rows expect the second format to read the arguments the
    // first did not take.
    va_list ap;
    va_start(ap, f2);
    vsnprintf(out1, 64, f1, ap);
    vsnprintf(out2, 64, f2, ap);
    va_end(ap);
}

static void shared_list() {
    // Target of %n in the sixth row; only its address is passed.
    static int slot;
    static const struct {
        const char* f1;
        const char* f2;
        uint64_t a, b, c;
        const char* want1;
        const char* want2;
    } rows[] = {
        {"%d,", "%d", 1, 2, 0, "1,", "2"},
        {"%d %*", "%d", 1, 2, 3, "1 ", "3"},  // "*" taken before the format ended
        {"%.*", "%d", 5, 6, 0, "", "6"},      // "*" precision taken as well
        {"%y", "%d", 5, 0, 0, "", "5"},       // unknown conversion takes nothing
        {"%%", "%d", 5, 0, 0, "%", "5"},      // neither does "%%"
        {"%n", "%d", (uint64_t)&slot, 7, 0, "", "7"},
        {"%*d", "%s", 3, 4, (uint64_t) "s", "  4", "s"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        char out1[64], out2[64];
        // a, b and c are always passed as three 64-bit values, so formats that use fewer leave the
        // rest unread.
        two_formats(out1, out2, rows[i].f1, rows[i].f2, rows[i].a, rows[i].b, rows[i].c);
        check_str(rows[i].f1, out1, rows[i].want1);
        check_str(rows[i].f2, out2, rows[i].want2);
    }
}

static void buffer_handlers() {
    char buf[8] = "xxxxxxx";
    // The 3 bounds the writes: the expected answers are 0 for 'a' and 'b' and then 1 for 'c' and
    // 'd', and the text "ab" means a terminator was written at index 2, leaving index 3 as 'x'.
    SafeBufWriterData safe = {0, 3, buf};
    Writer w = {&safe, safe_buf_writer_handler};
    static const uint8_t want[] = {0, 0, 1, 1};
    for (int i = 0; i < 4; i++) check_u64("safe handler answer", safe_buf_writer_handler(&w, (char)('a' + i)), want[i]);
    check_str("safe handler text", buf, "ab");
    check_u64("safe handler idx", safe.idx, 2);
    check_true("safe handler keeps the rest", buf[3] == 'x');

    char ubuf[8] = "xxxxxxx";
    UnsafeBufWriterData unsafe = {0, ubuf};
    Writer u = {&unsafe, unsafe_buf_writer_handler};
    // With no bound every character is accepted; the expected "abcd" needs a zero at index 4,
    // where an 'x' stood before.
    for (int i = 0; i < 4; i++) check_u64("unsafe handler answer", unsafe_buf_writer_handler(&u, (char)('a' + i)), 0);
    check_str("unsafe handler text", ubuf, "abcd");
    check_u64("unsafe handler idx", unsafe.idx, 4);
}

// Wraps wfmt_arg, which takes a va_list, so the tests can pass 42 as a real variadic argument.
static size_t call_wfmt_arg(Writer* writer, const char** cursor, ...) {
    va_list ap;
    va_start(ap, cursor);
    size_t n = wfmt_arg(writer, cursor, ap);
    va_end(ap);
    return n;
}

static size_t call_vwprintf(Writer* writer, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    size_t n = vwprintf(writer, fmt, ap);
    va_end(ap);
    return n;
}

static void direct_pieces() {
    static const struct {
        const char* what;
        uint64_t num, base, size, precision;
        uint8_t flags;  // bit 0 zeropad .. bit 6 small
        const char* want;
    } numbers[] = {
        {"base 1 writes nothing", 5, 1, 10, 0, 0, ""},
        {"base 37 writes nothing", 5, 37, 10, 0, 0, ""},
        {"base 36", 35, 36, 0, 0, 0, "Z"},
        {"base 36 small", 35, 36, 0, 0, 0x40, "z"},
        {"negative width", 5, 10, (uint64_t)-5, 0, 0, "5"},
        {"negative precision", 5, 10, 0, (uint64_t)-5, 0, "5"},
        {"signed most negative", 0x8000000000000000ull, 10, 0, 0, 0x02, "-9223372036854775808"},
        {"unsigned most negative", 0x8000000000000000ull, 10, 0, 0, 0, "9223372036854775808"},
        {"left clears zeropad", 5, 10, 3, 0, 0x11, "5  "},
        {"special base 2", 5, 2, 0, 0, 0x20, "101"},
    };
    for (size_t i = 0; i < sizeof numbers / sizeof numbers[0]; i++) {
        Recorder r = {};
        Writer w = {&r, record};
        // Filled positionally in the row's field order: num, base, size, precision.
        num_formatter_t f = {numbers[i].num, numbers[i].base, numbers[i].size, numbers[i].precision};
        num_fmt_type t = {};
        uint8_t b = numbers[i].flags;
        // Unpacks the row's flag byte: bit 0 zeropad, 1 sign, 2 plus, 3 space, 4 left, 5 special,
        // 6 small; so 0x11 sets zeropad and left, and the expected "5  " shows left winning.
        t.zeropad = b & 1, t.sign = b >> 1 & 1, t.plus = b >> 2 & 1, t.space = b >> 3 & 1;
        t.left = b >> 4 & 1, t.special = b >> 5 & 1, t.small = b >> 6 & 1;
        size_t n = wnumber(&w, f, t);
        check_str(numbers[i].what, r.text, numbers[i].want);
        check_u64(numbers[i].what, n, strlen(numbers[i].want));
    }

    // wfmt_arg: count and where the cursor is left.
    Recorder r = {};
    Writer ok = {&r, record};
    // A writer with no handler; the expected count of 0 means no output is attempted through it.
    Writer no_handler = {&r, 0};
    const struct {
        const char* what;
        Writer* writer;
        const char* fmt;
        size_t want_count;
        int want_moved;  // characters the cursor moved
    } directives[] = {
        {"null writer", 0, "%d", 0, 0},
        {"null handler", &no_handler, "%d", 0, 0},
        {"null format", &ok, 0, 0, 0},
        {"not on a percent", &ok, "d%d", 0, 0},
        {"ends on the conversion", &ok, "%5dX", 5, 2},
        {"ends on the terminator", &ok, "%-", 0, 2},
        {"ends on the unknown character", &ok, "%#yX", 0, 2},
    };
    // Each directive gets 42: "%5dX" writes "   42" for a count of 5 and leaves the cursor on 'd',
    // two past the start; a null writer, handler or format, or a format not starting at '%',
    // leaves the cursor where it was.
    for (size_t i = 0; i < sizeof directives / sizeof directives[0]; i++) {
        const char* cursor = directives[i].fmt;
        size_t n = call_wfmt_arg(directives[i].writer, &cursor, 42);
        check_u64(directives[i].what, n, directives[i].want_count);
        check_u64(directives[i].what, (uint64_t)(cursor - directives[i].fmt), (uint64_t)directives[i].want_moved);
    }
    // A null cursor pointer itself must also give 0.
    check_u64("null cursor pointer", call_wfmt_arg(&ok, 0, 42), 0);

    static const struct {
        const char* s;
        int want;
        int moved;
    } digits[] = {{"123x", 123, 3}, {"x", 0, 0}, {"", 0, 0}, {"007", 7, 3}, {"4294967297", 1, 10}, {"2147483648", -2147483647 - 1, 10}};
    // skip_atoi is expected to read digits only, with no sign, wrapping in 32 bits: 2147483648
    // becomes INT_MIN and 4294967297 becomes 1, while moved counts every digit consumed.
    for (size_t i = 0; i < sizeof digits / sizeof digits[0]; i++) {
        const char* p = digits[i].s;
        check_u64(digits[i].s, (uint64_t)(int64_t)skip_atoi(&p), (uint64_t)(int64_t)digits[i].want);
        check_u64(digits[i].s, (uint64_t)(p - digits[i].s), (uint64_t)digits[i].moved);
    }

    // vwprintf without a writer, handler or format counts nothing.
    Recorder q = {};
    Writer bare = {&q, 0};
    // Each null input must give 0 before any output.
    check_u64("vwprintf null writer", call_vwprintf(0, "ab"), 0);
    check_u64("vwprintf null handler", call_vwprintf(&bare, "ab"), 0);
    check_u64("vwprintf null format", call_vwprintf(&ok, 0), 0);
}

// main's parameters are unnamed because none of them is used.
int main(int, char**, char**) {
    refusing_sink();
    shared_list();
    buffer_handlers();
    direct_pieces();
    return check_done();
}
