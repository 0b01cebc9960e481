/* The format engine through snprintf (one row per directive rule), and the
 * buffer front-ends' bounds, terminators and results. */
#include <rtcore.h>
#include <stdio.h>
#include "../common/check.h"

/* A and S put an integer or a pointer into a 64-bit argument slot. */
#define A(x) ((uint64_t)(x))
#define S(x) ((uint64_t)(const char*)(x))
#define MIN64 0x8000000000000000ull
#define MAX_U64 0xFFFFFFFFFFFFFFFFull

/* Every row passes its three arguments as 64-bit slots; each conversion takes
 * what its size class reads from the next slot, as the engine does with any
 * argument list. The count must equal the length of the expected text. */
static void engine(void) {
    /* Each integer conversion reads the slot at its size class. "%hhd" with 255 reads the byte
       0xFF and prints -1. "%d" with 4294967295 reads the low 32 bits and also prints -1. After
       'h', the letter 'l' keeps 16 bits, while "ll" and 'L' widen to 64 bits. %p pads to 14 hex
       digits after 0x, a zero-padded width puts its zeros after 0x, and '-' drops the leading
       zeros. */
    const struct {
        const char* fmt;
        /* Slots are taken in order. "%*.*d" takes its width from a, its precision from b and its
           value from c. A '*' reads only the low 32 bits, so 0x100000004 gives width 4. A negative
           width left-justifies, and a negative precision counts as absent. */
        uint64_t a, b, c;
        /* An unknown conversion is dropped from the output and takes no slot. "%5.2f|%d" with 1
           prints "|1", because %d gets the first slot. In "%5-d", the '-' after the width ends the
           directive, so the 'd' is printed as text. */
        const char* want;
    } rows[] = {
        /* conversions and size classes */
        {"%d", A(-42), 0, 0, "-42"},
        {"%i", A(-42), 0, 0, "-42"},
        {"%d", A(-2147483647 - 1), 0, 0, "-2147483648"},
        {"%d", A(4294967295u), 0, 0, "-1"},
        {"%ld", MIN64, 0, 0, "-9223372036854775808"},
        {"%lld", MIN64, 0, 0, "-9223372036854775808"},
        {"%Ld", A(-1), 0, 0, "-1"},
        {"%zd", A(-1), 0, 0, "-1"},
        {"%hhd", A(255), 0, 0, "-1"},
        {"%hhd", A(0x17F), 0, 0, "127"},
        {"%hhu", A(256), 0, 0, "0"},
        {"%hu", A(65537), 0, 0, "1"},
        {"%hd", A(0x18000), 0, 0, "-32768"},
        {"%hhhd", A(0x1FF), 0, 0, "-1"},
        {"%hld", A(0x100000001ull), 0, 0, "1"},
        {"%hlld", A(0x100000001ull), 0, 0, "4294967297"},
        {"%hLd", A(0x100000001ull), 0, 0, "4294967297"},
        {"%hhLd", A(0x100000001ull), 0, 0, "1"},
        {"%u", A(-1), 0, 0, "4294967295"},
        {"%lu", MAX_U64, 0, 0, "18446744073709551615"},
        {"%zu", MAX_U64, 0, 0, "18446744073709551615"},
        {"%llu", MAX_U64, 0, 0, "18446744073709551615"},
        {"%o", A(8), 0, 0, "10"},
        {"%x", A(255), 0, 0, "ff"},
        {"%X", A(255), 0, 0, "FF"},
        {"%x", A(0x1ffffffffull), 0, 0, "ffffffff"},
        {"%lx", A(0x1ffffffffull), 0, 0, "1ffffffff"},
        {"%b", A(5), 0, 0, "101"},
        {"%lb", MAX_U64, 0, 0, "1111111111111111111111111111111111111111111111111111111111111111"},
        {"%lo", MAX_U64, 0, 0, "1777777777777777777777"},
        {"%p", A(0x1000), 0, 0, "0x00000000001000"},
        {"%hhp", A(0x123456789ull), 0, 0, "0x00000123456789"},
        {"%15p", A(0x1000), 0, 0, "0x00000000001000"},
        {"%20p", A(0x1000), 0, 0, "0x000000000000001000"},
        {"%-20p|", A(0x1000), 0, 0, "0x1000              |"},
        {"%c", A(65), 0, 0, "A"},
        {"%c", A(0x141), 0, 0, "A"},
        {"%s", S("abc"), 0, 0, "abc"},
        {"%s", S(0), 0, 0, "(null)"},
        {"%s", S(""), 0, 0, ""},
        {"%%", 0, 0, 0, "%"},
        {"%n%d", S("slot"), A(9), 0, "9"},
        /* flags */
        {"%5d", A(42), 0, 0, "   42"},
        {"%-5d", A(42), 0, 0, "42   "},
        {"%05d", A(42), 0, 0, "00042"},
        {"%-05d", A(42), 0, 0, "42   "},
        {"%0-5d", A(42), 0, 0, "42   "},
        {"%08d", A(-42), 0, 0, "-0000042"},
        {"%+d", A(5), 0, 0, "+5"},
        {"% d", A(5), 0, 0, " 5"},
        {"%+d", A(-5), 0, 0, "-5"},
        {"% d", A(-5), 0, 0, "-5"},
        {"% +d", A(5), 0, 0, "+5"},
        {"%+u", A(5), 0, 0, "+5"},
        {"% x", A(42), 0, 0, " 2a"},
        {"%+p", A(0x10), 0, 0, "+0x0000000000010"},
        {"%+5d", A(5), 0, 0, "   +5"},
        {"%+05d", A(5), 0, 0, "+0005"},
        {"%#x", A(255), 0, 0, "0xff"},
        {"%#X", A(255), 0, 0, "0XFF"},
        {"%#o", A(8), 0, 0, "010"},
        {"%#o", A(0), 0, 0, "00"},
        {"%#x", A(0), 0, 0, "0x0"},
        {"%#b", A(5), 0, 0, "101"},
        {"%#d", A(5), 0, 0, "5"},
        {"%#8x", A(255), 0, 0, "    0xff"},
        {"%#08x", A(255), 0, 0, "0x0000ff"},
        {"%-#8x|", A(255), 0, 0, "0xff    |"},
        {"%--++  ##00d", A(1), 0, 0, "+1"},
        /* precision */
        {"%.3d", A(7), 0, 0, "007"},
        {"%.3d", A(-7), 0, 0, "-007"},
        {"%.0d", A(0), 0, 0, "0"},
        {"%.0x", A(0), 0, 0, "0"},
        {"%.d", A(3), 0, 0, "3"},
        {"%05.3d", A(7), 0, 0, "00007"},
        {"%8.3x", A(10), 0, 0, "     00a"},
        {"%-8.3x|", A(10), 0, 0, "00a     |"},
        {"%#.5x", A(1), 0, 0, "0x00001"},
        {"%.1d", A(123), 0, 0, "123"},
        /* width and precision from arguments */
        {"%*d", A(4), A(7), 0, "   7"},
        {"%*d", A(-4), A(7), 0, "7"},
        {"%-*d", A(4), A(7), 0, "7   "},
        {"%*s", A(-4), S("ab"), 0, "ab"},
        {"%*c", A(-3), A('A'), 0, "A"},
        {"%.*d", A(3), A(7), 0, "007"},
        {"%.*d", A(-1), A(7), 0, "7"},
        {"%*.*d", A(6), A(3), A(7), "   007"},
        {"%*d", A(0x100000004ull), A(7), 0, "   7"},
        /* characters and strings */
        {"%3c", A('A'), 0, 0, "  A"},
        {"%-3c", A('A'), 0, 0, "A  "},
        {"%05c", A('A'), 0, 0, "    A"},
        {"%5s", S("abc"), 0, 0, "  abc"},
        {"%-5s|", S("abc"), 0, 0, "abc  |"},
        {"%2s", S("abc"), 0, 0, "abc"},
        {"%.1s", S("abc"), 0, 0, "abc"},
        {"%05s", S("ab"), 0, 0, "   ab"},
        {"%+#s", S("ab"), 0, 0, "ab"},
        {"%8s", S(0), 0, 0, "  (null)"},
        {"%lc%hs", A('A'), S("b"), 0, "Ab"},
        {"%5%", 0, 0, 0, "%"},
        {"%-05.3%", 0, 0, 0, "%"},
        /* modifiers may come before width and flags */
        {"%l5d", A(42), 0, 0, "   42"},
        {"%h-3d|", A(42), 0, 0, "42 |"},
        /* unknown conversions and formats that end inside a directive */
        {"ab%yc", 0, 0, 0, "abc"},
        {"ab%", 0, 0, 0, "ab"},
        {"%f", A(1), 0, 0, ""},
        {"%5.2f|%d", A(1), 0, 0, "|1"},
        {"%5-d", A(3), 0, 0, "d"},
        {"%y%d", A(3), 0, 0, "3"},
        {"%*y%d", A(4), A(3), 0, "3"},
        {"a%-", 0, 0, 0, "a"},
        {"a%5", 0, 0, 0, "a"},
        {"a%.", 0, 0, 0, "a"},
        {"a%ll", 0, 0, 0, "a"},
        {"x=%d, s=%s, c=%c;", A(-1), S("str"), A('!'), "x=-1, s=str, c=!;"},
        {"", 0, 0, 0, ""},
    };
    /* 200 bytes hold the longest expected text, the 64 binary digits of %lb. */
    static char buf[200];
    size_t i;
    for (i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        /* Every row passes three slots, even when its format uses fewer. */
        int got = snprintf(buf, sizeof buf, rows[i].fmt, rows[i].a, rows[i].b, rows[i].c);
        check_str(rows[i].fmt, buf, rows[i].want);
        /* The result is sign-extended, so a -1 would not match any length. */
        check_u64(rows[i].fmt, (uint64_t)(int64_t)got, strlen(rows[i].want));
    }
}

static int call_vsnprintf(char* str, size_t size, const char* format, ...) {
    va_list ap;
    int r;
    va_start(ap, format);
    r = vsnprintf(str, size, format, ap);
    va_end(ap);
    return r;
}

enum { SNPRINTF,
       VSNPRINTF,
       SIMPLE,
       SPRINTF };

/* Each row formats into a buffer full of 'x' and checks the result, the text
 * (or that nothing was written) and that nothing beyond the text and its
 * terminator changed. */
static void front_ends(void) {
    /* 5000 letters, and the last byte stays zero as a terminator. big + 906, + 905 and + 904 are
       4094, 4095 and 4096 characters long, on either side of sprintf's cap of 4095 characters. */
    static char big[5001];
    /* The buffer is larger than big, so a write past the cap would land inside it and show up as a
       changed 'x'. */
    static char buf[6000];
    const struct {
        const char* what;
        int fn;
        int null_str;
        /* Unused by SPRINTF rows, which give 0. */
        size_t size;
        const char* fmt;
        uint64_t arg;
        /* The full length of the text, even when less is stored. For example, "sprintf 5000
           characters" returns 5000 but stores 4095, and simple_snprintf with size 0 returns 0
           where snprintf returns -1. */
        int want_ret;
        size_t want_len; /* characters stored; (size_t)-1: buffer untouched */
    } rows[] = {
        {"snprintf cut to 3", SNPRINTF, 0, 4, "abcdef", 0, 6, 3},
        {"snprintf size 1", SNPRINTF, 0, 1, "abc", 0, 3, 0},
        {"snprintf exact fit", SNPRINTF, 0, 4, "abc", 0, 3, 3},
        {"snprintf size 0", SNPRINTF, 0, 0, "abc", 0, -1, (size_t)-1},
        {"snprintf null buffer", SNPRINTF, 1, 10, "abc", 0, -1, (size_t)-1},
        {"snprintf null format", SNPRINTF, 0, 10, 0, 0, -1, (size_t)-1},
        {"snprintf empty format", SNPRINTF, 0, 10, "", 0, 0, 0},
        {"snprintf pts path", SNPRINTF, 0, 32, "/dev/pts/%d", 3, 10, 10},
        {"snprintf cut number", SNPRINTF, 0, 3, "%d", 12345, 5, 2},
        {"vsnprintf cut", VSNPRINTF, 0, 4, "%s", S("abcdef"), 6, 3},
        {"vsnprintf size 0", VSNPRINTF, 0, 0, "abc", 0, -1, (size_t)-1},
        {"vsnprintf null buffer", VSNPRINTF, 1, 10, "abc", 0, -1, (size_t)-1},
        {"vsnprintf null format", VSNPRINTF, 0, 10, 0, 0, -1, (size_t)-1},
        {"simple_snprintf size 0", SIMPLE, 0, 0, "abc", 0, 0, (size_t)-1},
        {"simple_snprintf null format", SIMPLE, 0, 10, 0, 0, -1, (size_t)-1},
        {"simple_snprintf null buffer", SIMPLE, 1, 10, "abc", 0, -1, (size_t)-1},
        {"simple_snprintf cut", SIMPLE, 0, 4, "abcdef", 0, 6, 3},
        {"sprintf 5000 characters", SPRINTF, 0, 0, "%s", S(big), 5000, 4095},
        {"sprintf 4094 characters", SPRINTF, 0, 0, "%s", S(big + 906), 4094, 4094},
        {"sprintf 4095 characters", SPRINTF, 0, 0, "%s", S(big + 905), 4095, 4095},
        {"sprintf 4096 characters", SPRINTF, 0, 0, "%s", S(big + 904), 4096, 4095},
        {"sprintf width beyond the cap", SPRINTF, 0, 0, "%5000d", 7, 5000, 4095},
        {"sprintf nothing", SPRINTF, 0, 0, "%n", 0, 0, 0},
        {"sprintf null buffer", SPRINTF, 1, 0, "abc", 0, -1, (size_t)-1},
        {"sprintf null format", SPRINTF, 0, 0, 0, 0, -1, (size_t)-1},
    };
    size_t i, k;
    for (k = 0; k < 5000; k++) big[k] = (char)('a' + k % 26);
    for (i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        /* A null_str row passes a null buffer, so the 'x' fill of buf must stay whole. */
        char* str = rows[i].null_str ? 0 : buf;
        int got = 0;
        size_t len = rows[i].want_len;
        for (k = 0; k < sizeof buf; k++) buf[k] = 'x';
        switch (rows[i].fn) {
        case SNPRINTF: got = snprintf(str, rows[i].size, rows[i].fmt, rows[i].arg); break;
        case VSNPRINTF: got = call_vsnprintf(str, rows[i].size, rows[i].fmt, rows[i].arg); break;
        case SIMPLE: got = simple_snprintf(str, rows[i].size, rows[i].fmt, rows[i].arg); break;
        case SPRINTF: got = sprintf(str, rows[i].fmt, rows[i].arg); break;
        }
        check_u64(rows[i].what, (uint64_t)(int64_t)got, (uint64_t)(int64_t)rows[i].want_ret);
        /* Rows that expect no write need all 6000 bytes still 'x'. */
        if (len == (size_t)-1) {
            for (k = 0; k < sizeof buf && buf[k] == 'x'; k++) {
            }
            check_true(rows[i].what, k == sizeof buf);
            continue;
        }
        /* The terminator must sit exactly at len, and everything after it must be untouched. The
           stored characters themselves are checked only by the head checks below. */
        check_true(rows[i].what, buf[len] == 0);
        for (k = len + 1; k < sizeof buf && buf[k] == 'x'; k++) {
        }
        check_true(rows[i].what, k == sizeof buf);
    }
    /* the stored text is the head of the full text */
    snprintf(buf, 4, "abcdef");
    /* A cut text keeps its first characters, not its last ones. */
    check_str("snprintf head", buf, "abc");
    sprintf(buf, "%s", big);
    /* buf[4094] is the last of the 4095 stored characters. */
    check_true("sprintf head", buf[0] == 'a' && buf[4094] == big[4094]);
    sprintf(buf, "%5000d", 7);
    /* '7' would come at position 4999, so all 4095 stored characters are padding spaces. */
    check_true("sprintf padded head", buf[0] == ' ' && buf[4094] == ' ');
}

int main(void) {
    engine();
    front_ends();
    return check_done();
}
