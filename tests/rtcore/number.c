/* Number/text conversion of rtcore and the character classes of charclass. */
#include <ctype.h>
#include <rtcore.h>
#include <stdlib.h>
#include "../common/check.h"

/* The rows expect no skipping of leading white space (" 12" gives 0), one optional sign, a stop at
   the first non-digit, and 32-bit wraparound: 2147483648 becomes -2147483648, and 4294967297,
   which is 2^32 + 1, becomes 1. */
static void parse_atoi(void) {
    static const struct {
        const char* s;
        int want;
    } rows[] = {
        {" 12", 0},
        {"-12abc", -12},
        {"+7", 7},
        {"--1", 0},
        {"2147483648", -2147483647 - 1},
        {"", 0},
        {"abc", 0},
        {"-2147483648", -2147483647 - 1},
        {"4294967297", 1},
        {"0042", 42},
        {"-", 0},
        {"+-1", 0},
    };
    size_t i;
    /* Both sides pass through int64_t so a negative int sign-extends the same way on each, e.g.
       -12 becomes 0xFFFFFFFFFFFFFFF4; the input string itself serves as the check label. */
    for (i = 0; i < sizeof rows / sizeof rows[0]; i++) check_u64(rows[i].s, (uint64_t)(int64_t)atoi(rows[i].s), (uint64_t)(int64_t)rows[i].want);
}

/* Saturation values for strtol; the overflow rows expect them, so the rows assume a 64-bit long. */
#define MAX64 0x7FFFFFFFFFFFFFFFull
#define MIN64 0x8000000000000000ull

/* The rows pin down where *endptr lands: at s itself when no digit is read, even after white space
   and a sign; just past the "0" when a 0x prefix has no hex digit after it; and past every digit
   even once overflow has saturated the value, as in the 20 digits of "92233720368547758091x". */
static void parse_strtol(void) {
    static const struct {
        const char* what;
        const char* s;
        int base;
        uint64_t want;
        int end; /* offset of *endptr in s */
    } rows[] = {
        {"hex through base 0, space and sign", "  -0x1A", 0, (uint64_t)-26, 7},
        {"0x without hex digit", "0x", 16, 0, 1},
        {"0x then non-hex", "0xg", 0, 0, 1},
        {"octal through base 0", "017", 0, 15, 3},
        {"decimal through base 0", "17z", 0, 17, 2},
        {"base 36", "z", 36, 35, 1},
        {"upper case digits", "Zz", 36, 35 * 36 + 35, 2},
        {"no digits", "abc", 10, 0, 0},
        {"base 1", "11", 1, 0, 0},
        {"base 37", "11", 37, 0, 0},
        {"white space and sign only", " \t\n\v\f\r+", 10, 0, 0},
        {"empty", "", 0, 0, 0},
        {"prefix in base 16", "0X1f", 16, 31, 4},
        {"no prefix in base 8", "0x1f", 8, 0, 1},
        {"digit at the base", "129", 2, 1, 1},
        {"overflow up", "9223372036854775808", 10, MAX64, 19},
        {"overflow down", "-9223372036854775809", 10, MIN64, 20},
        {"most negative exactly", "-9223372036854775808", 10, MIN64, 20},
        {"most positive exactly", "9223372036854775807", 10, MAX64, 19},
        {"digits after overflow consumed", "92233720368547758091x", 10, MAX64, 20},
        {"hex overflow", "0x10000000000000000", 0, MAX64, 19},
        {"binary", "-101", 2, (uint64_t)-5, 4},
        {"0x85 is not space",
         "\x85"
         "5",
         10, 0, 0},
    };
    size_t i;
    for (i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        char* end = 0;
        /* Both checks share the row label, so a failure names the case but not whether the value
           or the end offset differed. */
        check_u64(rows[i].what, (uint64_t)strtol(rows[i].s, &end, rows[i].base), rows[i].want);
        check_u64(rows[i].what, (uint64_t)(end - rows[i].s), (uint64_t)rows[i].end);
    }
    /* A null end pointer must be accepted and simply not written. */
    check_u64("strtol without end pointer", (uint64_t)strtol("42", 0, 10), 42);
}

/* fls is expected to give the 1-based position of the highest set bit, or 0 for 0: 0x10 gives 5, 3
   gives 2, and any value with bit 31 set gives 32. */
static void highest_bit(void) {
    static const struct {
        unsigned int x;
        int want;
    } rows[] = {{0, 0}, {1, 1}, {0x10, 5}, {0x80000000u, 32}, {0xFFFFFFFFu, 32}, {0x7FFFFFFF, 31}, {3, 2}};
    size_t i;
    for (i = 0; i < sizeof rows / sizeof rows[0]; i++) check_u64("fls", (uint64_t)fls(rows[i].x), (uint64_t)rows[i].want);
}

/* The writers fill a buffer of 'x'; the text and every byte at or beyond
 * size (which must stay 'x') are checked. */
static void decimal_writers(void) {
    static const struct {
        const char* what;
        int is_signed;
        int64_t num;
        /* Buffer size including the terminator: 12345 in size 4 keeps "123" plus the zero, size 1
           writes only the zero, and size 0 or below writes nothing. */
        int size;
        const char* want; /* 0: nothing written at all */
    } rows[] = {
        {"u64 0", 0, 0, 8, "0"},
        {"u64 max", 0, -1, 32, "18446744073709551615"},
        {"u64 exact fit", 0, 12345, 6, "12345"},
        {"u64 leading digits kept", 0, 12345, 4, "123"},
        {"u64 size 1", 0, 7, 1, ""},
        {"u64 size 0", 0, 7, 0, 0},
        {"u64 negative size", 0, 7, -3, 0},
        {"int -42", 1, -42, 16, "-42"},
        {"int most negative", 1, -2147483647 - 1, 16, "-2147483648"},
        {"int most positive", 1, 2147483647, 16, "2147483647"},
        {"int -5 in 2", 1, -5, 2, "-"},
        {"int -45 in 3", 1, -45, 3, "-4"},
        {"int 7 in 1", 1, 7, 1, ""},
        {"int -7 in 1", 1, -7, 1, ""},
        {"int 0", 1, 0, 4, "0"},
        {"int size 0", 1, -7, 0, 0},
    };
    size_t i;
    for (i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        char buf[40];
        int k;
        /* Fill with 'x' and terminate at 39 so check_str always finds an end inside the buffer. */
        for (k = 0; k < 40; k++) buf[k] = 'x';
        buf[39] = 0;
        if (rows[i].is_signed)
            int_to_string((int)rows[i].num, buf, rows[i].size);
        else
            uint64_to_string((uint64_t)rows[i].num, buf, rows[i].size);
        if (rows[i].want) check_str(rows[i].what, buf, rows[i].want);
        /* Every byte from size (or from 0 when size is negative) up to the fixed terminator must
           still be 'x', so a writer that goes past size fails here. */
        for (k = rows[i].size > 0 ? rows[i].size : 0; k < 39; k++) check_true(rows[i].what, buf[k] == 'x');
    }
}

/* "name of c" with c in hex (-1 shows as ffff). */
static const char* at(const char* name, int c) {
    /* Static buffer: each call overwrites the text of the previous one. */
    static char buf[40];
    int n = 0, k;
    while (*name) buf[n++] = *name++;
    buf[n++] = ' ';
    /* Four hex digits of the low 16 bits, highest first: -1 gives ffff and 0x130 gives 0130. */
    for (k = 12; k >= 0; k -= 4) buf[n++] = "0123456789abcdef"[(c >> k) & 15];
    buf[n] = 0;
    return buf;
}

/* Every class over -1..0x130 against its ranges (pairs of bounds). */
#define END (-1000)
static void classes(void) {
    static const struct {
        const char* name;
        int (*fn)(int);
        /* Up to four inclusive low/high pairs, ended by END when there are fewer; ispunct fills
           all eight slots, so the scan's r < 8 bound ends it instead. */
        int ranges[9];
    } rows[] = {
        {"isspace", isspace, {0x09, 0x0D, 0x20, 0x20, END}},
        {"isdigit", isdigit, {'0', '9', END}},
        {"isalpha", isalpha, {'A', 'Z', 'a', 'z', END}},
        {"isalnum", isalnum, {'0', '9', 'A', 'Z', 'a', 'z', END}},
        {"isascii", isascii, {0x00, 0x7F, END}},
        {"isblank", isblank, {'\t', '\t', ' ', ' ', END}},
        {"iscntrl", iscntrl, {0x00, 0x1F, 0x7F, 0x7F, END}},
        {"isgraph", isgraph, {0x21, 0x7E, END}},
        {"islower", islower, {'a', 'z', END}},
        {"isprint", isprint, {0x20, 0x7E, END}},
        {"ispunct", ispunct, {0x21, 0x2F, 0x3A, 0x40, 0x5B, 0x60, 0x7B, 0x7E}},
        {"isupper", isupper, {'A', 'Z', END}},
        {"isxdigit", isxdigit, {'0', '9', 'A', 'F', 'a', 'f', END}},
    };
    size_t i;
    int c, r;
    /* c runs from -1 (EOF) past 0xFF to 0x130, so every value outside the listed ASCII ranges,
       including 0x80..0xFF, must test false. */
    for (i = 0; i < sizeof rows / sizeof rows[0]; i++)
        for (c = -1; c <= 0x130; c++) {
            int want = 0;
            for (r = 0; r < 8 && rows[i].ranges[r] != END; r += 2)
                if (c >= rows[i].ranges[r] && c <= rows[i].ranges[r + 1]) want = 1;
            check_u64(at(rows[i].name, c), (uint64_t)rows[i].fn(c), (uint64_t)want);
        }
    for (c = -1; c <= 0x130; c++) {
        /* Case mapping is expected to change only A-Z and a-z, by 32, and to return -1 and every
           other value unchanged. */
        check_u64(at("tolower", c), (uint64_t)(int64_t)tolower(c), (uint64_t)(int64_t)(c >= 'A' && c <= 'Z' ? c + 32 : c));
        check_u64(at("toupper", c), (uint64_t)(int64_t)toupper(c), (uint64_t)(int64_t)(c >= 'a' && c <= 'z' ? c - 32 : c));
    }
    /* Inputs beyond the swept range: INT_MIN and a value above 0xFF. */
    check_u64("isascii of INT_MIN", (uint64_t)isascii(-2147483647 - 1), 0);
    check_u64("isspace of 0x120", (uint64_t)isspace(0x120), 0);
}

/* check_done's result becomes the exit status. */
int main(void) {
    parse_atoi();
    parse_strtol();
    highest_bit();
    decimal_writers();
    classes();
    return check_done();
}
