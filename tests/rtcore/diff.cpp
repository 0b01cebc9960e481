// Differential checks of rtcore's fast paths against plain references:
// memory and string functions against byte loops at every alignment and many
// lengths (also strings that end at the last byte before an unmapped page),
// and the buffer front-ends against the engine driven through the bounded
// handler, on many random formats.
#include <rtcore.h>
#include <sysgate.h>
#include "../common/check.h"

// State of the xorshift generator that drives every random case; it starts from a fixed nonzero
// value, so each run repeats the same cases, and it must never become zero, since the shifts and
// xors would then keep it at zero.
static uint64_t seed = 0x2545F4914F6CDD1DULL;
// Each call advances the single shared state, so every case depends on how many calls came before
// it; adding or removing a call anywhere changes all later cases.
static uint64_t next() {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
}

// Reports a mismatch once per group, with the case that showed it.
static void mismatch(const char* what, uint64_t a, uint64_t b, uint64_t c) {
    // Prints the three values in hex as one line, then records a failure under the group's name;
    // callers set their bad_ flag first, so each group prints only its first case.
    check_puts("case ");
    check_put_hex(a);
    check_puts(" ");
    check_put_hex(b);
    check_puts(" ");
    check_put_hex(c);
    check_puts("\n");
    check_true(what, 0);
}

// ---- References ----

static int ref_memcmp(const unsigned char* a, const unsigned char* b, size_t n) {
    // Compares bytes as signed char and returns exactly -1, 0 or 1. For example, 0x80 against 0x01
    // gives -1, because -128 is less than 1. memcmp's result is compared with this value exactly,
    // so it must follow the same signedness and return only these three values.
    for (size_t i = 0; i < n; i++)
        if (a[i] != b[i]) return (signed char)a[i] > (signed char)b[i] ? 1 : -1;
    return 0;
}
static size_t ref_strlen(const char* s) {
    size_t n = 0;
    while (s[n]) n++;
    return n;
}
// Returns the difference of the first differing bytes taken as signed char; for example 'a'
// against 'c' gives -2, and 0xE1 against 'a' gives -31 - 97 = -128. When one string ends first,
// the result is 1 or -1 rather than a difference: "ab" against "a" stops at the terminator and
// returns 1.
static int ref_strcmp(const char* x, const char* y) {
    const signed char* a = (const signed char*)x;
    const signed char* b = (const signed char*)y;
    for (; *a && *b; a++, b++)
        if (*a != *b) return *a - *b;
    return *a ? 1 : *b ? -1
                       : 0;
}
// Unlike ref_strcmp, compares as unsigned char and returns the byte difference. It stops after n
// bytes or at a terminator both strings share, so n of 0 gives 0.
static int ref_strncmp(const char* x, const char* y, size_t n) {
    const unsigned char* a = (const unsigned char*)x;
    const unsigned char* b = (const unsigned char*)y;
    for (; n; n--, a++, b++) {
        if (*a != *b) return *a - *b;
        if (!*a) return 0;
    }
    return 0;
}
// Returns the first byte equal to (char)c, or the terminator when there is none; with c equal to 0
// it returns the terminator itself.
static const char* ref_strchrnul(const char* s, int c) {
    for (; *s; s++)
        if (*s == (char)c) return s;
    return s;
}

// ---- Memory functions ----

static unsigned char src_area[640], dst_area[640], want_area[640];

// Keeps only the low byte of each generator value.
static void fill_random(unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; i++) p[i] = (unsigned char)next();
}

// Indices 0 to 70 are used as lengths themselves, and 71 to 81 select lengths from the table; for
// example, i = 73 gives big[2] = 128. The table's lengths sit around the powers of two.
static size_t test_length(size_t i) {
    static const size_t big[] = {100, 127, 128, 129, 255, 256, 300, 511, 512, 513, 600};
    return i <= 70 ? i : big[i - 71];
}
// 71 short lengths plus the 11 table entries: indices 0..81.
static const size_t LENGTHS = 71 + 11;

// Runs 16 x 16 x 82 cases. Every region starts 8 bytes in, at source and destination alignments
// 0..15. The largest end is 8 + 15 + 3 + 600 = 626, within 640, so each area keeps unused bytes on
// both sides. A write outside the region shows up when the whole area is compared.
static void memory_functions() {
    int bad_copy = 0, bad_set = 0, bad_cmp = 0, bad_move = 0;
    for (size_t sa = 0; sa < 16; sa++)
        for (size_t da = 0; da < 16; da++)
            for (size_t li = 0; li < LENGTHS; li++) {
                size_t n = test_length(li);
                // Both areas are refilled every case, because the memmove step below uses src_area
                // as scratch.
                fill_random(src_area, sizeof src_area);
                fill_random(dst_area, sizeof dst_area);
                // The expected destination is the entire old area with only the copied span
                // replaced.
                for (size_t i = 0; i < sizeof dst_area; i++) want_area[i] = dst_area[i];
                for (size_t i = 0; i < n; i++) want_area[8 + da + i] = src_area[8 + sa + i];
                // The return value must be the destination pointer, not just the copied bytes.
                void* r = memcpy(dst_area + 8 + da, src_area + 8 + sa, n);
                if (!bad_copy && (r != dst_area + 8 + da || ref_memcmp(dst_area, want_area, sizeof dst_area))) {
                    bad_copy = 1;
                    mismatch("memcpy at every alignment", sa, da, n);
                }
                // The value can go up to 0x3FF, above one byte; memset must store only its low
                // byte, as the expected area does. For example, 0x141 stores 0x41.
                int v = (int)(next() & 0x3FF);
                for (size_t i = 0; i < n; i++) want_area[8 + da + i] = (unsigned char)v;
                r = memset(dst_area + 8 + da, v, n);
                if (!bad_set && (r != dst_area + 8 + da || ref_memcmp(dst_area, want_area, sizeof dst_area))) {
                    bad_set = 1;
                    mismatch("memset at every alignment", v, da, n);
                }
                // memcmp: equal areas, then one differing byte anywhere.
                for (size_t i = 0; i < n; i++) dst_area[8 + da + i] = src_area[8 + sa + i];
                // A nonzero xor (1 to 255) guarantees that exactly one byte differs. With n equal
                // to 0 the comparison must return 0, and no generator values are drawn.
                if (n) dst_area[8 + da + next() % n] ^= (unsigned char)(1 + next() % 255);
                int got = memcmp(dst_area + 8 + da, src_area + 8 + sa, n);
                // The result must equal the reference's -1, 0 or 1, not just match its sign.
                if (!bad_cmp && got != ref_memcmp(dst_area + 8 + da, src_area + 8 + sa, n)) {
                    bad_cmp = 1;
                    mismatch("memcmp at every alignment", sa, da, n);
                }
                // memmove within one area, both directions.
                for (size_t i = 0; i < sizeof dst_area; i++) want_area[i] = dst_area[i];
                size_t from = 8 + sa, to = 8 + da + (next() & 1 ? 3 : 0);
                for (size_t i = 0; i < n; i++) src_area[i] = want_area[from + i];
                for (size_t i = 0; i < n; i++) want_area[to + i] = src_area[i];
                memmove(dst_area + to, dst_area + from, n);
                if (!bad_move && ref_memcmp(dst_area, want_area, sizeof dst_area)) {
                    bad_move = 1;
                    mismatch("memmove of overlapping areas", from, to, n);
                }
            }
}

// ---- String functions ----

// Two pages, the second unmapped: a string placed to end at the first page's
// last byte shows any read past it as a fault.
static char* guarded_page() {
    // Maps two pages; a result that is not positive when read as signed counts as failure.
    uint64_t p = __nsys(SYS_MMAP, 0, 8192, 3, 0x22, -1, 0);
    check_true("a guarded page is mapped", (int64_t)p > 0);
    // Removing the second page makes any read of the byte after p + 4095 fault.
    __nsys(SYS_MUNMAP, p + 4096, 4096);
    return (char*)p;
}

// Writes n letters from 'a' to 'c', plus a terminator at at[n], so n + 1 bytes. About one letter
// in 16 has 0x60 added, which gives 0xC1..0xC3; these are negative as signed char and test the
// sign handling of the comparisons.
static void put_text(char* at, size_t n) {
    for (size_t i = 0; i < n; i++) at[i] = (char)('a' + next() % 3 + (next() % 16 == 0 ? 0x60 : 0));
    at[n] = 0;
}

// The largest string is 16 + 15 + 600 + 1 = 632 bytes, which fits the 700-byte areas.
static void string_functions() {
    static char a_area[700], b_area[700];
    char* page = guarded_page();
    int bad_len = 0, bad_cmp = 0, bad_ncmp = 0, bad_chr = 0, bad_edge = 0;
    for (size_t sa = 0; sa < 16; sa++)
        for (size_t sb = 0; sb < 16; sb++)
            for (size_t li = 0; li < LENGTHS; li++) {
                size_t n = test_length(li);
                char* a = a_area + 16 + sa;
                char* b = b_area + 16 + sb;
                put_text(a, n);
                // Copies the terminator as well, so a and b start out equal.
                for (size_t i = 0; i <= n; i++) b[i] = a[i];
                // Differ somewhere, end early, or stay equal.
                switch (next() % 4) {
                case 0:
                    if (n) b[next() % n] ^= (char)(1 + next() % 127);
                    break;
                case 1:
                    if (n) b[next() % n] = 0;
                    break;
                case 2:
                    if (n) a[next() % n] = 0;
                    break;
                default: break;
                }
                if (!bad_len && strlen(a) != ref_strlen(a)) {
                    bad_len = 1;
                    mismatch("strlen at every alignment", sa, n, strlen(a));
                }
                if (!bad_cmp && strcmp(a, b) != ref_strcmp(a, b)) {
                    bad_cmp = 1;
                    mismatch("strcmp at every alignment", sa, sb, n);
                }
                // The limit runs from 0 to n + 1, so it may stop before the strings differ, or
                // reach past the shared terminator.
                size_t limit = next() % (n + 2);
                if (!bad_ncmp && strncmp(a, b, limit) != ref_strncmp(a, b, limit)) {
                    bad_ncmp = 1;
                    mismatch("strncmp at every alignment", sa, sb, n);
                }
                // The character comes from a's original n bytes. It may lie after a terminator
                // written in case 2, so it may not be found. It may be 0 itself, and then both
                // functions must return the terminator. With n equal to 0, 'z' is used, which
                // put_text never writes.
                int c = n ? (int)(unsigned char)a[next() % n] : 'z';
                if (!bad_chr && (strchrnul(a, c) != ref_strchrnul(a, c) ||
                                 strchr(a, c) != (*ref_strchrnul(a, c) == (char)c ? ref_strchrnul(a, c) : 0))) {
                    bad_chr = 1;
                    mismatch("strchr and strchrnul at every alignment", sa, n, (uint64_t)c);
                }
            }
    // Strings ending at the last byte before the unmapped page, compared with
    // strings elsewhere at every alignment.
    for (size_t n = 0; n < 300 && !bad_edge; n++) {
        char* a = page + 4095 - n;
        put_text(a, n);
        for (size_t sb = 0; sb < 16; sb++) {
            char* b = b_area + 16 + sb;
            for (size_t i = 0; i <= n; i++) b[i] = a[i];
            // '!' never occurs in the text, so strchrnul must return the terminator and strrchr
            // must return null. strncmp's limit, n + 5, goes past the terminator, so the scan must
            // stop at the terminator.
            if (strlen(a) != n || strcmp(a, b) != 0 || strcmp(b, a) != 0 || strncmp(a, b, n + 5) != 0 ||
                strchrnul(a, '!') != a + n || strchr(a, 0) != a + n || strrchr(a, '!') != 0) {
                bad_edge = 1;
                mismatch("scans stop at a page end", n, sb, 0);
                break;
            }
            if (n) {
                // Flips the low bit of the last letter, so the strings first differ on the byte
                // right before the terminator.
                b[n - 1] ^= 1;
                if (strcmp(a, b) != ref_strcmp(a, b) || strcmp(b, a) != ref_strcmp(b, a)) {
                    bad_edge = 1;
                    mismatch("strcmp decides at a page end", n, sb, 1);
                    break;
                }
            }
        }
    }
}

// strcmp where its blocks meet their edges: strings that run across a page
// boundary, each at its own distance from it (up to 40 bytes), differing or
// ending at every position around it; and long strings at several alignments
// differing or ending at every offset of the first blocks, with bytes of
// either sign.
static void strcmp_block_edges() {
    // The three areas are page-aligned, so every offset from a page boundary is known. All their
    // pages are mapped, so crossing a boundary tests how the blocks are split rather than faults.
    static char area[3][3 * 4096] __attribute__((aligned(4096)));
    const size_t n = 120;
    int bad = 0;
    // a starts da bytes before a page boundary (1 to 40) and b starts db bytes before one (1, 4,
    // ..., 40). The 120-byte strings therefore cross their boundaries at different offsets.
    for (size_t da = 1; da <= 40 && !bad; da++)
        for (size_t db = 1; db <= 40 && !bad; db += 3) {
            char* a = area[0] + 4096 - da;
            char* b = area[1] + 4096 - db;
            put_text(a, n);
            for (size_t at = 0; at < n && !bad; at++)
                for (int how = 0; how < 3 && !bad; how++) {
                    // The byte is saved and restored after each mode, because mode 2 writes a
                    // terminator into a, which is reused for the next position.
                    char keep = a[at];
                    for (size_t i = 0; i <= n; i++) b[i] = a[i];
                    // An xor with 0x81 flips both the top bit and the low bit, so the byte changes
                    // sign as signed char. For example, 'a' (0x61) becomes 0xE0, which is -32.
                    if (how == 0) b[at] ^= (char)0x81;
                    if (how == 1) b[at] = 0;
                    if (how == 2) a[at] = 0;
                    if (strcmp(a, b) != ref_strcmp(a, b) || strcmp(b, a) != ref_strcmp(b, a)) {
                        bad = 1;
                        // Encodes position and mode in one value as at * 4 + how, since how is
                        // below 4.
                        mismatch("strcmp across a page boundary", da, db, at * 4 + (size_t)how);
                    }
                    a[at] = keep;
                }
        }
    static const size_t starts[] = {0, 1, 15, 16, 31, 33, 63, 127};
    const size_t m = 300;
    for (size_t sa = 0; sa < 8 && !bad; sa++)
        for (size_t sb = 0; sb < 8 && !bad; sb++) {
            char* a = area[0] + starts[sa];
            char* b = area[2] + starts[sb];
            put_text(a, m);
            for (size_t at = 0; at < m && !bad; at++)
                for (int how = 0; how < 2 && !bad; how++) {
                    for (size_t i = 0; i <= m; i++) b[i] = a[i];
                    // For at from 128 to 255, at & 0x80 adds 0x80, so the byte also flips sign;
                    // otherwise the byte is one higher. For example, at = 130 with 'b' gives 0x63
                    // + 0x80 = 0xE3. Since text bytes are 0x61..0x63 or 0xC1..0xC3, the result is
                    // never 0.
                    if (how == 0) b[at] = (char)(a[at] + 1 + (char)(at & 0x80));
                    if (how == 1) b[at] = 0;
                    if (strcmp(a, b) != ref_strcmp(a, b) || strcmp(b, a) != ref_strcmp(b, a)) {
                        bad = 1;
                        // Encodes position and mode as at * 2 + how.
                        mismatch("strcmp differing at every offset", starts[sa], starts[sb], at * 2 + (size_t)how);
                    }
                }
        }
}

// ---- Front-ends against the engine ----

static const char* const words[] = {"", "a", "key", "Norvane", "a longer string of forty-odd characters..", 0};

// A random format and its arguments (every argument a 64-bit slot).
struct Case {
    // add stops at 150 characters, which leaves room for the terminator.
    char fmt[160];
    // A directive starts only while nargs is below 13 and takes at most three slots (width,
    // precision, value), so indices stay at 14 or less. Slot 15 is kept as the target of %n.
    uint64_t args[16];
};

// Characters after the 150th are dropped, so a long format can end in the middle of a directive.
static void add(char* fmt, size_t* at, char c) {
    if (*at < 150) fmt[(*at)++] = c;
}

static void make_case(Case* k) {
    size_t at = 0, nargs = 0;
    int directives = (int)(next() % 7);
    for (int d = 0; d < directives && nargs < 13; d++) {
        for (uint64_t lit = next() % 4; lit; lit--) add(k->fmt, &at, " x-|:ab"[next() % 7]);
        add(k->fmt, &at, '%');
        for (uint64_t f = next() % 3; f; f--) add(k->fmt, &at, " #+-0"[next() % 5]);
        switch (next() % 4) {
        // Width is either nothing, one digit from 1 to 9, a two-digit number from 20 to 29, or '*'
        // with an argument from -30 to 30, sign-extended into its 64-bit slot.
        case 1: add(k->fmt, &at, (char)('1' + next() % 9)); break;
        case 2:
            add(k->fmt, &at, '2');
            add(k->fmt, &at, (char)('0' + next() % 10));
            break;
        case 3:
            add(k->fmt, &at, '*');
            k->args[nargs++] = (uint64_t)(int64_t)((int)(next() % 61) - 30);
            break;
        default: break;
        }
        switch (next() % 4) {
        // Precision is either a bare '.', '.' with one digit, or '.*' with an argument from -10 to
        // 30.
        case 1: add(k->fmt, &at, '.'); break;
        case 2:
            add(k->fmt, &at, '.');
            add(k->fmt, &at, (char)('0' + next() % 10));
            break;
        case 3:
            add(k->fmt, &at, '.');
            add(k->fmt, &at, '*');
            k->args[nargs++] = (uint64_t)(int64_t)((int)(next() % 41) - 10);
            break;
        default: break;
        }
        // The empty modifier appears twice, so no modifier is the most common choice; "lh" puts
        // two size letters in a row.
        static const char* const mods[] = {"", "", "h", "hh", "l", "ll", "L", "z", "lh"};
        for (const char* m = mods[next() % 9]; *m; m++) add(k->fmt, &at, *m);
        // '%', 'y' and 'f' take no argument slot here.
        char conv = "diuoxXbpcsn%yf"[next() % 14];
        add(k->fmt, &at, conv);
        // A shift by 0 to 63 spreads values over every magnitude; one value in four is negated.
        uint64_t v = next() >> (next() % 64);
        if (conv == 's') k->args[nargs++] = (uint64_t)words[next() % 6];
        else if (conv == 'n') k->args[nargs++] = (uint64_t)&k->args[15];
        else if (conv != '%' && conv != 'y' && conv != 'f') k->args[nargs++] = next() % 4 ? v : (uint64_t) - (int64_t)v;
    }
    if (next() % 8 == 0) add(k->fmt, &at, '%');  // a format that ends inside a directive
    // at is at most 150, so the terminator always lands inside fmt.
    k->fmt[at] = 0;
}

// Always passes all 16 slots; conversions read only the slots they need, in order.
#define ARGS(k)                                                                                                   \
    k.args[0], k.args[1], k.args[2], k.args[3], k.args[4], k.args[5], k.args[6], k.args[7], k.args[8], k.args[9], \
        k.args[10], k.args[11], k.args[12], k.args[13], k.args[14], k.args[15]

// The engine through the bounded handler: what snprintf did character by character.
static int engine_format(char* str, size_t size, const char* fmt, ...) {
    str[0] = 0;
    SafeBufWriterData data = {0, size, str};
    Writer w = {&data, safe_buf_writer_handler};
    va_list ap;
    va_start(ap, fmt);
    size_t n = vwprintf(&w, fmt, ap);
    va_end(ap);
    // Terminates the text at the handler's final index in data.idx.
    str[data.idx] = 0;
    return (int)n;
}

// Passes its variadic arguments on as a va_list, so vsnprintf gets the same calls as snprintf.
static int call_vsnprintf(char* str, size_t size, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(str, size, fmt, ap);
    va_end(ap);
    return n;
}

static void front_ends() {
    // got and want get the same index-based pattern, so bytes past whatever each call wrote must
    // also match across the whole 400 bytes. Sizes are at most 300.
    static char got[400], want[400], big_got[1024], big_want[1024];
    int bad = 0;
    for (int i = 0; i < 20000 && !bad; i++) {
        Case k = {};
        make_case(&k);
        // Sizes run from 1 to 300 and are never 0.
        size_t size = 1 + next() % 300;
        for (size_t j = 0; j < sizeof got; j++) got[j] = want[j] = (char)(0xA5 ^ j);
        int n_want = engine_format(want, size, k.fmt, ARGS(k));
        // Even iterations test vsnprintf and odd ones test snprintf.
        int n_got = (i & 1) ? snprintf(got, size, k.fmt, ARGS(k)) : call_vsnprintf(got, size, k.fmt, ARGS(k));
        if (n_got != n_want || ref_memcmp((unsigned char*)got, (unsigned char*)want, sizeof got)) {
            bad = 1;
            // Compared with the empty string so that a non-empty format is put into the failure
            // report.
            check_str("snprintf against the engine: format", k.fmt, "");
            check_str("snprintf against the engine: text", got, want);
            check_u64("snprintf against the engine: count", (uint64_t)n_got, (uint64_t)n_want);
        }
        // sprintf keeps at most 4095 characters; these texts are all shorter.
        for (size_t j = 0; j < sizeof big_got; j++) big_got[j] = big_want[j] = (char)(0x5A ^ j);
        n_want = engine_format(big_want, sizeof big_want, k.fmt, ARGS(k));
        // The engine's text must fit big_want completely for the two to be comparable, so cases of
        // 1024 characters or more are skipped.
        if (n_want >= (int)sizeof big_got) continue;
        n_got = sprintf(big_got, k.fmt, ARGS(k));
        if (!bad && (n_got != n_want || ref_memcmp((unsigned char*)big_got, (unsigned char*)big_want, sizeof big_got))) {
            bad = 1;
            check_str("sprintf against the engine: format", k.fmt, "");
            check_str("sprintf against the engine: text", big_got, big_want);
        }
    }
}

int main() {
    memory_functions();
    string_functions();
    strcmp_block_edges();
    front_ends();
    return check_done();
}
