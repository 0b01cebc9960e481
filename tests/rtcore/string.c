/* Memory and string functions of rtcore: alignment sweeps of the word copies
 * and fills, signedness of the comparisons, the searches, strtok's sequence,
 * and scans that end on the last byte before an inaccessible page. */
#include <string.h>
#include <sysgate.h>
#include "../common/check.h"

/* "name a b c" for a failing case of a sweep (built without the code under test). */
static const char* label(const char* name, int a, int b, int c) {
    static char buf[64];
    int v[3] = {a, b, c};
    int n = 0, i;
    while (*name) buf[n++] = *name++;
    for (i = 0; i < 3; i++) {
        int x = v[i] < 0 ? -v[i] : v[i];
        char d[12];
        int k = 0;
        buf[n++] = ' ';
        if (v[i] < 0) buf[n++] = '-';
        do d[k++] = (char)('0' + x % 10), x /= 10;
        while (x);
        while (k) buf[n++] = d[--k];
    }
    buf[n] = 0;
    return buf;
}

static int same_bytes(const unsigned char* a, const unsigned char* b, int n) {
    int i;
    for (i = 0; i < n; i++)
        if (a[i] != b[i]) return 0;
    return 1;
}

/* memcpy, memmove and memset at every destination and source offset 0..15
 * and length 0..47 (every head and tail length), against byte loops; the
 * bytes around the area must stay untouched. */
static void sweep_copies(void) {
    static unsigned char src[96], dst[96], want[96];
    int doff, soff, len, i;
    for (i = 0; i < 96; i++) src[i] = (unsigned char)(i * 7 + 0x81);
    for (doff = 0; doff < 16; doff++)
        for (soff = 0; soff < 16; soff++)
            for (len = 0; len < 48; len++) {
                for (i = 0; i < 96; i++) want[i] = dst[i] = 0xEE;
                for (i = 0; i < len; i++) want[doff + i] = src[soff + i];
                check_true(label("memcpy result", doff, soff, len), memcpy(dst + doff, src + soff, len) == dst + doff);
                check_true(label("memcpy bytes", doff, soff, len), same_bytes(dst, want, 96));
                for (i = 0; i < 96; i++) dst[i] = 0xEE;
                check_true(label("memmove result", doff, soff, len), memmove(dst + doff, src + soff, len) == dst + doff);
                check_true(label("memmove bytes", doff, soff, len), same_bytes(dst, want, 96));
            }
    for (doff = 0; doff < 16; doff++)
        for (len = 0; len < 48; len++) {
            for (i = 0; i < 96; i++) want[i] = dst[i] = 0xEE;
            for (i = 0; i < len; i++) want[doff + i] = 0xFF;
            /* 0x1FF: only the low byte fills */
            check_true(label("memset result", doff, 0x1FF, len), memset(dst + doff, 0x1FF, len) == dst + doff);
            check_true(label("memset bytes", doff, 0x1FF, len), same_bytes(dst, want, 96));
        }
}

/* Long copies and fills, on both sides of the size where they change method,
 * at a few offsets: every byte of the area right, the bytes around it untouched. */
static void sweep_long(void) {
    static unsigned char src[6200], dst[6200], want[6200];
    static const int lens[] = {2000, 2047, 2048, 2049, 4096, 6000};
    static const int offs[] = {0, 1, 7, 15};
    unsigned k, o, p;
    int i;
    for (i = 0; i < 6200; i++) src[i] = (unsigned char)(i * 13 + 5);
    for (k = 0; k < sizeof lens / sizeof lens[0]; k++)
        for (o = 0; o < 4; o++)
            for (p = 0; p < 4; p++) {
                int len = lens[k], doff = offs[o], soff = offs[p];
                for (i = 0; i < 6200; i++) want[i] = dst[i] = 0xEE;
                for (i = 0; i < len; i++) want[doff + i] = src[soff + i];
                memcpy(dst + doff, src + soff, len);
                check_true(label("long memcpy", doff, soff, len), same_bytes(dst, want, 6200));
                for (i = 0; i < len; i++) want[doff + i] = 0xFF;
                check_true(label("long memset result", doff, 0x1FF, len), memset(dst + doff, 0x1FF, len) == dst + doff);
                check_true(label("long memset", doff, 0x1FF, len), same_bytes(dst, want, 6200));
            }
}

/* memmove within one buffer: every shift -17..17 of every length 0..40 from
 * every start 0..7, against a copy made through a second buffer. */
static void sweep_overlaps(void) {
    static unsigned char buf[96], want[96];
    int start, shift, len, i;
    for (start = 0; start < 8; start++)
        for (shift = -17; shift <= 17; shift++)
            for (len = 0; len <= 40; len++) {
                int from = 24 + start, to = from + shift;
                unsigned char tmp[48];
                for (i = 0; i < 96; i++) want[i] = buf[i] = (unsigned char)(i + 1);
                for (i = 0; i < len; i++) tmp[i] = want[from + i];
                for (i = 0; i < len; i++) want[to + i] = tmp[i];
                memmove(buf + to, buf + from, len);
                check_true(label("memmove overlap", start, shift, len), same_bytes(buf, want, 96));
            }
}

enum { MEMCMP,
       STRCMP,
       STRNCMP };

static void comparisons(void) {
    static const struct {
        const char* what;
        int fn;
        const char* a;
        const char* b;
        size_t n;
        int want;
    } rows[] = {
        {"memcmp 0x80 < 0x01 (signed)", MEMCMP, "\x80", "\x01", 1, -1},
        {"memcmp b > a gives 1", MEMCMP, "b", "a", 1, 1},
        {"memcmp a < z gives -1", MEMCMP, "a", "z", 1, -1},
        {"memcmp equal", MEMCMP, "abc", "abc", 3, 0},
        {"memcmp size 0", MEMCMP, "a", "b", 0, 0},
        {"memcmp goes past zeros", MEMCMP, "ab\0x", "ab\0y", 4, -1},
        {"memcmp 0x7f > 0xff", MEMCMP, "\x7f", "\xff", 1, 1},
        {"strcmp abc abd", STRCMP, "abc", "abd", 0, -1},
        {"strcmp abc ab", STRCMP, "abc", "ab", 0, 1},
        {"strcmp ab abc", STRCMP, "ab", "abc", 0, -1},
        {"strcmp a z", STRCMP, "a", "z", 0, -25},
        {"strcmp 0xE9 a (signed)", STRCMP, "\xE9", "a", 0, -120},
        {"strcmp 0x80 against empty", STRCMP, "\x80", "", 0, 1},
        {"strcmp empty against 0x80", STRCMP, "", "\x80", 0, -1},
        {"strcmp equal", STRCMP, "abc", "abc", 0, 0},
        {"strcmp empty", STRCMP, "", "", 0, 0},
        {"strncmp 0xE9 a (unsigned)", STRNCMP, "\xE9", "a", 1, 136},
        {"strncmp n 0", STRNCMP, "a", "b", 0, 0},
        {"strncmp equal prefix", STRNCMP, "abc", "abd", 2, 0},
        {"strncmp abc abd 3", STRNCMP, "abc", "abd", 3, -1},
        {"strncmp ab abc", STRNCMP, "ab", "abc", 5, -'c'},
        {"strncmp stops at zero", STRNCMP, "ab\0x", "ab\0y", 4, 0},
        {"strncmp 0x01 0xff", STRNCMP, "\x01", "\xff", 1, -254},
    };
    size_t i;
    for (i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        int got = rows[i].fn == MEMCMP   ? memcmp(rows[i].a, rows[i].b, rows[i].n)
                  : rows[i].fn == STRCMP ? strcmp(rows[i].a, rows[i].b)
                                         : strncmp(rows[i].a, rows[i].b, rows[i].n);
        check_u64(rows[i].what, (uint64_t)(int64_t)got, (uint64_t)(int64_t)rows[i].want);
    }
}

/* strcmp, strncmp and memcmp of two strings at every pair of start offsets
 * 0..7 and every length 0..24, equal up to position k: there the second has
 * 0x80 against the first's 'x' (signed: 'x' is greater; unsigned: smaller),
 * or, at k == len, one more byte 'q'. */
static void sweep_compares(void) {
    static char a[48], b[48];
    int aoff, boff, len, k, i;
    for (aoff = 0; aoff < 8; aoff++)
        for (boff = 0; boff < 8; boff++)
            for (len = 0; len <= 24; len++)
                for (k = 0; k <= len; k++) {
                    char *x = a + aoff, *y = b + boff;
                    for (i = 0; i < len; i++) x[i] = y[i] = (char)('a' + i);
                    x[len] = y[len] = 0;
                    if (k < len) {
                        x[k] = 'x';
                        y[k] = (char)0x80;
                    } else {
                        y[len] = 'q';
                        y[len + 1] = 0;
                    }
                    check_u64(label("strcmp sweep", aoff * 8 + boff, len, k), (uint64_t)(int64_t)strcmp(x, y),
                              (uint64_t)(int64_t)(k < len ? 'x' + 128 : -1));
                    check_u64(label("strncmp sweep", aoff * 8 + boff, len, k), (uint64_t)(int64_t)strncmp(x, y, 100),
                              (uint64_t)(int64_t)(k < len ? 'x' - 128 : -'q'));
                    check_u64(label("memcmp sweep", aoff * 8 + boff, len, k), (uint64_t)(int64_t)memcmp(x, y, len + 1),
                              (uint64_t)(int64_t)(k < len ? 1 : -1));
                }
}

enum { STRCHR,
       STRCHRNUL,
       STRRCHR,
       STRSTR };
#define NONE (-1)

static void searches(void) {
    static const struct {
        const char* what;
        int fn;
        const char* s;
        int c;
        const char* needle;
        int want; /* offset of the result in s, or NONE for null */
    } rows[] = {
        {"strchr b", STRCHR, "abcabc", 'b', 0, 1},
        {"strchrnul b", STRCHRNUL, "abcabc", 'b', 0, 1},
        {"strrchr b", STRRCHR, "abcabc", 'b', 0, 4},
        {"strchr absent", STRCHR, "abcabc", 'z', 0, NONE},
        {"strchrnul absent", STRCHRNUL, "abcabc", 'z', 0, 6},
        {"strrchr absent", STRRCHR, "abcabc", 'z', 0, NONE},
        {"strchr 0", STRCHR, "abcabc", 0, 0, 6},
        {"strchrnul 0", STRCHRNUL, "abcabc", 0, 0, 6},
        {"strrchr 0", STRRCHR, "abcabc", 0, 0, 6},
        {"strchr low byte of 0x162", STRCHR, "abcabc", 0x162, 0, 1},
        {"strrchr low byte of 0x162", STRRCHR, "abcabc", 0x162, 0, 4},
        {"strchr 0x100 finds terminator", STRCHR, "abc", 0x100, 0, 3},
        {"strrchr 0x100 finds nothing", STRRCHR, "abc", 0x100, 0, NONE},
        {"strchr 0xE9", STRCHR, "x\xE9y", 0xE9, 0, 1},
        {"strchr -23", STRCHR, "x\xE9y", -23, 0, 1},
        {"strchr empty string", STRCHR, "", 'a', 0, NONE},
        {"strstr empty needle", STRSTR, "abcabc", 0, "", 0},
        {"strstr both empty", STRSTR, "", 0, "", 0},
        {"strstr cab", STRSTR, "abcabc", 0, "cab", 2},
        {"strstr restart after partial", STRSTR, "aab", 0, "ab", 1},
        {"strstr absent", STRSTR, "abcabc", 0, "abd", NONE},
        {"strstr needle longer", STRSTR, "ab", 0, "abc", NONE},
        {"strstr in empty", STRSTR, "", 0, "a", NONE},
        {"strstr at end", STRSTR, "xxab", 0, "ab", 2},
    };
    size_t i;
    for (i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        const char* s = rows[i].s;
        const char* got = rows[i].fn == STRCHR      ? strchr(s, rows[i].c)
                          : rows[i].fn == STRCHRNUL ? strchrnul(s, rows[i].c)
                          : rows[i].fn == STRRCHR   ? strrchr(s, rows[i].c)
                                                    : strstr(s, rows[i].needle);
        check_u64(rows[i].what, (uint64_t)got, rows[i].want == NONE ? 0 : (uint64_t)(s + rows[i].want));
    }
}

enum { STRCPY,
       STRNCPY,
       STRCAT };

/* Each row starts from its 8-byte destination and compares all 8 bytes after. */
static void copies(void) {
    static const struct {
        const char* what;
        int fn;
        const char dest[8];
        const char* src;
        size_t n;
        const char want[8];
    } rows[] = {
        {"strncpy zero-fills", STRNCPY, "xxxxxxx", "ab", 5, "ab\0\0\0xx"},
        {"strncpy no terminator", STRNCPY, "xxxxxxx", "ab", 2, "abxxxxx"},
        {"strncpy cuts", STRNCPY, "xxxxxxx", "abcdef", 3, "abcxxxx"},
        {"strncpy n 0", STRNCPY, "xxxxxxx", "ab", 0, "xxxxxxx"},
        {"strcpy empty", STRCPY, "xxxxxxx", "", 0, "\0xxxxxx"},
        {"strcpy abc", STRCPY, "xxxxxxx", "abc", 0, "abc\0xxx"},
        {"strcat", STRCAT, "ab\0xxxx", "cd", 0, "abcd\0xx"},
        {"strcat empty src", STRCAT, "ab\0xxxx", "", 0, "ab\0xxxx"},
        {"strcat to empty", STRCAT, "\0xxxxxx", "cd", 0, "cd\0xxxx"},
    };
    size_t i;
    for (i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        char d[8];
        char* got;
        int k;
        for (k = 0; k < 8; k++) d[k] = rows[i].dest[k];
        got = rows[i].fn == STRCPY    ? strcpy(d, rows[i].src)
              : rows[i].fn == STRNCPY ? strncpy(d, rows[i].src, rows[i].n)
                                      : strcat(d, rows[i].src);
        check_true(rows[i].what, got == d && same_bytes((const unsigned char*)d, (const unsigned char*)rows[i].want, 8));
    }
}

static void tokens(void) {
    static char first[] = "  a,,b ";
    static char second[] = "x";
    static char only_delims[] = ", ,";
    static const struct {
        const char* what;
        char* str;
        const char* delim;
        const char* want;
    } rows[] = {
        {"null before any string", 0, " ,", 0},
        {"first token", first, " ,", "a"},
        {"second token", 0, " ,", "b"},
        {"used up", 0, " ,", 0},
        {"stays used up", 0, " ,", 0},
        {"new string", second, ",", "x"},
        {"new string used up", 0, ",", 0},
        {"only delimiters", only_delims, " ,", 0},
        {"after only delimiters", 0, " ,", 0},
    };
    size_t i;
    for (i = 0; i < sizeof rows / sizeof rows[0]; i++) check_str(rows[i].what, strtok(rows[i].str, rows[i].delim), rows[i].want);
    /* The delimiter after each token became its terminator. */
    check_true("tokens cut in place", same_bytes((const unsigned char*)first, (const unsigned char*)"  a\0,b", 7));
}

/* Scans of strings whose terminator is the last byte before an inaccessible
 * page, at every length 0..40 (so every start alignment), with bytes that fool
 * careless zero-byte tests. strcmp compares two such strings, one in each of
 * two pages, of lengths differing by -1..1 and equal or not in the last byte. */
static char pattern_byte(int i) { return (char)(i % 3 == 0 ? 0x80 : i % 3 == 1 ? 0xFF
                                                                               : 0x01); }

static void page_edge(void) {
    uint64_t page = 4096;
    /* two readable pages, each followed by an inaccessible one */
    char* base = (char*)__nsys(SYS_MMAP, 0, 4 * page, 3 /* read, write */, 0x22 /* private, anonymous */, (uint64_t)-1);
    char *end1, *end2;
    int len, i, dlen, last;
    if ((int64_t)base < 0 && (int64_t)base > -4096) {
        check_true("mmap for the page test", 0);
        return;
    }
    check_u64("mprotect", __nsys(SYS_MPROTECT, (uint64_t)(base + page), page), 0);
    check_u64("mprotect", __nsys(SYS_MPROTECT, (uint64_t)(base + 3 * page), page), 0);
    end1 = base + page - 1;
    end2 = base + 3 * page - 1;
    *end1 = *end2 = 0;
    for (len = 0; len <= 40; len++) {
        char* s = end1 - len;
        for (i = 0; i < len; i++) s[i] = pattern_byte(i);
        check_u64(label("strlen at page end", len, 0, 0), strlen(s), (uint64_t)len);
        check_u64(label("strchr 0 at page end", len, 0, 0), (uint64_t)strchr(s, 0), (uint64_t)end1);
        check_u64(label("strchr absent at page end", len, 0, 0), (uint64_t)strchr(s, 'z'), 0);
        check_u64(label("strchrnul at page end", len, 0, 0), (uint64_t)strchrnul(s, 'z'), (uint64_t)end1);
        check_u64(label("strrchr at page end", len, 0, 0), (uint64_t)strrchr(s, 'z'), 0);
        check_u64(label("strncmp at page end", len, 0, 0), (uint64_t)(int64_t)strncmp(s, s, 100), 0);
        check_u64(label("strstr at page end", len, 0, 0), (uint64_t)strstr(s, "z"), 0);
        for (dlen = -1; dlen <= 1; dlen++)
            for (last = 0; last <= 1; last++) {
                int tlen = len + dlen, want;
                char* t = end2 - tlen;
                if (tlen < 1) continue;
                for (i = 0; i < tlen; i++) t[i] = pattern_byte(i);
                /* last = 1: the other string's last byte is 'a' */
                if (last) t[tlen - 1] = 'a';
                if (last && tlen <= len)
                    want = s[tlen - 1] - 'a'; /* pattern bytes are 1 or negative */
                else
                    want = dlen < 0 ? 1 : dlen > 0 ? -1
                                                   : 0;
                check_u64(label("strcmp at page ends", len, dlen, last), (uint64_t)(int64_t)strcmp(s, t), (uint64_t)(int64_t)want);
            }
    }
    __nsys(SYS_MUNMAP, base, 4 * page);
}

/* strlen of every length 0..40 at every start 0..7 within a larger buffer,
 * and strchr/strchrnul of a byte placed at every position of it. */
static void lengths(void) {
    static char buf[64];
    int start, len, k, i;
    for (start = 0; start < 8; start++)
        for (len = 0; len <= 40; len++) {
            char* s = buf + start;
            for (i = 0; i < 64; i++) buf[i] = (char)0x80;
            s[len] = 0;
            check_u64(label("strlen", start, len, 0), strlen(s), (uint64_t)len);
            check_u64(label("strchrnul absent", start, len, 0), (uint64_t)strchrnul(s, 'm'), (uint64_t)(s + len));
            for (k = 0; k < len; k++) {
                s[k] = 'm';
                check_u64(label("strchr", start, len, k), (uint64_t)strchr(s, 'm' + 0x100), (uint64_t)(s + k));
                check_u64(label("strchrnul", start, len, k), (uint64_t)strchrnul(s, 'm'), (uint64_t)(s + k));
                s[k] = (char)0x80;
            }
        }
}

int main(void) {
    sweep_copies();
    sweep_long();
    sweep_overlaps();
    comparisons();
    sweep_compares();
    searches();
    copies();
    tokens();
    lengths();
    page_edge();
    return check_done();
}
