// The C library core: memory and string functions, number/text conversion,
// the Writer-driven format engine and its buffer front-ends.
#include <rtcore.h>
#include "format_engine.h"

// 64-bit words through byte pointers: any alignment on loads, aligned stores.
typedef uint64_t __attribute__((may_alias, aligned(1))) any_word;
typedef uint64_t __attribute__((may_alias)) aligned_word;

// ---- Memory ----

typedef uint8_t ubytes16 __attribute__((vector_size(16), may_alias));
typedef uint8_t any_ubytes16 __attribute__((vector_size(16), may_alias, aligned(1)));
typedef uint32_t __attribute__((may_alias, aligned(1))) any_u32;
typedef uint16_t __attribute__((may_alias, aligned(1))) any_u16;

// From these sizes on the processor's string moves copy and fill faster than
// a loop (whole lines written without reading them first).
constexpr size_t REP_COPY = 2048;
constexpr size_t REP_FILL = 2048;

// Forward copy. Up to 32 bytes: every load before any store, in overlapping
// pieces that touch only the n bytes. Longer: the first and last 16 bytes
// are loaded at once, the rest moves 64 and then 16 bytes a step to 16-byte
// aligned destinations. From REP_COPY bytes on: the string move.
extern "C" void* memcpy(void* dest, const void* src, size_t n) {
    uint8_t* d = (uint8_t*)dest;
    const uint8_t* s = (const uint8_t*)src;
    if (n <= 16) {
        if (n >= 8) {
            uint64_t a = *(const any_word*)s, b = *(const any_word*)(s + n - 8);
            *(any_word*)d = a;
            *(any_word*)(d + n - 8) = b;
        } else if (n >= 4) {
            uint32_t a = *(const any_u32*)s, b = *(const any_u32*)(s + n - 4);
            *(any_u32*)d = a;
            *(any_u32*)(d + n - 4) = b;
        } else if (n >= 2) {
            uint16_t a = *(const any_u16*)s, b = *(const any_u16*)(s + n - 2);
            *(any_u16*)d = a;
            *(any_u16*)(d + n - 2) = b;
        } else if (n) {
            *d = *s;
        }
        return dest;
    }
    if (n >= REP_COPY) {
        __asm__ volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
        return dest;
    }
    ubytes16 head = *(const any_ubytes16*)s, tail = *(const any_ubytes16*)(s + n - 16);
    if (n > 32) {
        size_t skip = 16 - ((uintptr_t)d & 15);
        *(any_ubytes16*)d = head;
        d += skip;
        s += skip;
        n -= skip;
        for (; n > 64; n -= 64, d += 64, s += 64) {
            ubytes16 a = *(const any_ubytes16*)s, b = *(const any_ubytes16*)(s + 16);
            ubytes16 c = *(const any_ubytes16*)(s + 32), e = *(const any_ubytes16*)(s + 48);
            *(ubytes16*)d = a;
            *(ubytes16*)(d + 16) = b;
            *(ubytes16*)(d + 32) = c;
            *(ubytes16*)(d + 48) = e;
        }
        for (; n > 16; n -= 16, d += 16, s += 16) *(ubytes16*)d = *(const any_ubytes16*)s;
        *(any_ubytes16*)(d + n - 16) = tail;
    } else {
        *(any_ubytes16*)d = head;
        *(any_ubytes16*)(d + n - 16) = tail;
    }
    return dest;
}

// Overlapping areas: a destination below the source copies forward, one above
// it backward, 64 bytes a step and then 16, then single bytes. Each step
// loads all its bytes before it stores any, and its stores reach only source
// bytes that were loaded already (forward) or that no later step reads
// (backward).
extern "C" void* memmove(void* dest, const void* src, size_t n) {
    uint8_t* d = (uint8_t*)dest;
    const uint8_t* s = (const uint8_t*)src;
    if ((uintptr_t)d >= (uintptr_t)s + n || (uintptr_t)s >= (uintptr_t)d + n) return memcpy(dest, src, n);
    if (d == s) return dest;
    if ((uintptr_t)d < (uintptr_t)s) {
        for (; n >= 64; n -= 64, d += 64, s += 64) {
            ubytes16 a = *(const any_ubytes16*)s, b = *(const any_ubytes16*)(s + 16);
            ubytes16 c = *(const any_ubytes16*)(s + 32), e = *(const any_ubytes16*)(s + 48);
            *(any_ubytes16*)d = a;
            *(any_ubytes16*)(d + 16) = b;
            *(any_ubytes16*)(d + 32) = c;
            *(any_ubytes16*)(d + 48) = e;
        }
        for (; n >= 16; n -= 16, d += 16, s += 16) *(any_ubytes16*)d = *(const any_ubytes16*)s;
        while (n--) *d++ = *s++;
        return dest;
    }
    d += n;
    s += n;
    for (; n >= 64; n -= 64) {
        d -= 64;
        s -= 64;
        ubytes16 a = *(const any_ubytes16*)s, b = *(const any_ubytes16*)(s + 16);
        ubytes16 c = *(const any_ubytes16*)(s + 32), e = *(const any_ubytes16*)(s + 48);
        *(any_ubytes16*)d = a;
        *(any_ubytes16*)(d + 16) = b;
        *(any_ubytes16*)(d + 32) = c;
        *(any_ubytes16*)(d + 48) = e;
    }
    for (; n >= 16; n -= 16) {
        d -= 16;
        s -= 16;
        *(any_ubytes16*)d = *(const any_ubytes16*)s;
    }
    while (n--) *--d = *--s;
    return dest;
}

// The byte repeated: overlapping stores up to 32 bytes, then 16-byte stores
// (four a step) to aligned addresses between an unaligned first and last one;
// from REP_FILL bytes on, the string store.
extern "C" void* memset(void* dst, int val, size_t size) {
    uint8_t* d = (uint8_t*)dst;
    uint8_t v = (uint8_t)val;
    if (size <= 16) {
        engine::fill_small((char*)d, (char)v, size);
        return dst;
    }
    if (size >= REP_FILL) {
        __asm__ volatile("rep stosb" : "+D"(d), "+c"(size) : "a"(v) : "memory");
        return dst;
    }
    ubytes16 block = (ubytes16){} + v;
    *(any_ubytes16*)d = block;
    *(any_ubytes16*)(d + size - 16) = block;
    if (size > 32) {
        uint8_t* end = d + size - 16;
        d = (uint8_t*)(((uintptr_t)d + 16) & ~(uintptr_t)15);
        for (; d + 48 < end; d += 64) {
            *(ubytes16*)d = block;
            *(ubytes16*)(d + 16) = block;
            *(ubytes16*)(d + 32) = block;
            *(ubytes16*)(d + 48) = block;
        }
        for (; d < end; d += 16) *(ubytes16*)d = block;
    }
    return dst;
}

// Bytes compare as signed chars: 0x80..0xFF sort below 0x00..0x7F.
extern "C" int memcmp(const void* a_, const void* b_, size_t size) {
    const signed char* a = (const signed char*)a_;
    const signed char* b = (const signed char*)b_;
    for (; size; size--, a++, b++) {
        if (*a != *b) return *a > *b ? 1 : -1;
    }
    return 0;
}

// ---- Strings ----

extern "C" char* strcpy(char* dest, const char* src) {
    char* d = dest;
    while ((*d++ = *src++)) {}
    return dest;
}

extern "C" char* strncpy(char* dest, const char* src, size_t n) {
    size_t i = 0;
    for (; i < n && src[i]; i++) dest[i] = src[i];
    for (; i < n; i++) dest[i] = 0;
    return dest;
}

extern "C" char* strcat(char* dest, const char* src) {
    strcpy(dest + strlen(dest), src);
    return dest;
}

// ---- String scans, 16 bytes at a time (SSE2) ----
// An aligned 16- or 64-byte block never crosses a page, so the scans read
// nothing outside the pages that hold the string, though they may read bytes
// of those pages before its start or after its end.

typedef char bytes16 __attribute__((vector_size(16), may_alias));

// Bit i set when byte i of v is zero.
static inline unsigned zero_mask(ubytes16 v) {
    ubytes16 zero = {};
    return (unsigned)__builtin_ia32_pmovmskb128((bytes16)(v == zero));
}

// Identity for the terminator alone; for the terminator or ch, a byte equal
// to ch becomes zero as well.
struct ZeroOnly {
    ubytes16 operator()(ubytes16 v) const { return v; }
};
struct ZeroOrByte {
    ubytes16 pattern;
    ubytes16 operator()(ubytes16 v) const { return __builtin_elementwise_min(v, v ^ pattern); }
};

// Position of the first zero byte in four consecutive 16-byte blocks.
static inline size_t first_zero(ubytes16 v0, ubytes16 v1, ubytes16 v2, ubytes16 v3) {
    uint64_t all =
        zero_mask(v0) | (uint64_t)zero_mask(v1) << 16 | (uint64_t)zero_mask(v2) << 32 | (uint64_t)zero_mask(v3) << 48;
    return (size_t)__builtin_ctzll(all);
}

// The first byte of s that mark turns into zero: the aligned block holding s
// (bytes before s shifted out), blocks up to a 64-byte boundary, a 64-byte
// block up to a 128-byte boundary, then 128 bytes per step (an aligned
// 128-byte block never crosses a page either).
template <class Mark>
static const char* scan(const char* s, Mark mark) {
    const char* p = (const char*)((uintptr_t)s & ~(uintptr_t)15);
    unsigned m = zero_mask(mark(*(const ubytes16*)p)) >> ((uintptr_t)s & 15);
    if (m) return s + __builtin_ctz(m);
    for (p += 16; (uintptr_t)p & 63; p += 16) {
        m = zero_mask(mark(*(const ubytes16*)p));
        if (m) return p + __builtin_ctz(m);
    }
    if (((uintptr_t)p & 127) == 64) {  // one 64-byte block to a 128-byte boundary
        ubytes16 v0 = mark(*(const ubytes16*)p), v1 = mark(*(const ubytes16*)(p + 16));
        ubytes16 v2 = mark(*(const ubytes16*)(p + 32)), v3 = mark(*(const ubytes16*)(p + 48));
        ubytes16 low = __builtin_elementwise_min(__builtin_elementwise_min(v0, v1), __builtin_elementwise_min(v2, v3));
        if (zero_mask(low)) return p + first_zero(v0, v1, v2, v3);
        p += 64;
    }
    for (;; p += 128) {
        ubytes16 v0 = mark(*(const ubytes16*)p), v1 = mark(*(const ubytes16*)(p + 16));
        ubytes16 v2 = mark(*(const ubytes16*)(p + 32)), v3 = mark(*(const ubytes16*)(p + 48));
        ubytes16 v4 = mark(*(const ubytes16*)(p + 64)), v5 = mark(*(const ubytes16*)(p + 80));
        ubytes16 v6 = mark(*(const ubytes16*)(p + 96)), v7 = mark(*(const ubytes16*)(p + 112));
        ubytes16 low = __builtin_elementwise_min(
            __builtin_elementwise_min(__builtin_elementwise_min(v0, v1), __builtin_elementwise_min(v2, v3)),
            __builtin_elementwise_min(__builtin_elementwise_min(v4, v5), __builtin_elementwise_min(v6, v7)));
        if (zero_mask(low)) {
            ubytes16 low4 =
                __builtin_elementwise_min(__builtin_elementwise_min(v0, v1), __builtin_elementwise_min(v2, v3));
            if (zero_mask(low4)) return p + first_zero(v0, v1, v2, v3);
            return p + 64 + first_zero(v4, v5, v6, v7);
        }
    }
}

// ---- Wider scans where the processor has AVX2 ----
// The runtime is built for baseline x86-64; the two hottest scans also come in
// 32-byte form, chosen once by cpuid (AVX2 present and its register state
// enabled by the system).

typedef char bytes32 __attribute__((vector_size(32), may_alias));
typedef uint8_t ubytes32 __attribute__((vector_size(32), may_alias));
typedef uint8_t any_ubytes32 __attribute__((vector_size(32), may_alias, aligned(1)));

static bool detect_avx2() {
    uint32_t a, b, c, d;
    __asm__("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(0), "c"(0));
    if (a < 7) return false;
    __asm__("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(1), "c"(0));
    if (!(c & (1u << 27)) || !(c & (1u << 28))) return false;  // OSXSAVE, AVX
    uint32_t lo, hi;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    if ((lo & 6) != 6) return false;  // SSE and AVX state saved by the system
    __asm__("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(7), "c"(0));
    return (b & (1u << 5)) != 0;
}

// 0 not known yet, 1 no, 2 yes. Racing first calls store the same answer.
static int avx2_state;
static inline bool have_avx2() {
    int v = __atomic_load_n(&avx2_state, __ATOMIC_RELAXED);
    if (__builtin_expect(v == 0, 0)) {
        v = detect_avx2() ? 2 : 1;
        __atomic_store_n(&avx2_state, v, __ATOMIC_RELAXED);
    }
    return v == 2;
}

__attribute__((target("avx2"))) static inline uint32_t zero_mask32(ubytes32 v) {
    ubytes32 zero = {};
    return (uint32_t)__builtin_ia32_pmovmskb256((bytes32)(v == zero));
}

// strlen in aligned 32-byte blocks (never crossing a page), 128 bytes a step.
__attribute__((target("avx2"))) static size_t strlen_avx2(const char* s) {
    const char* p = (const char*)((uintptr_t)s & ~(uintptr_t)31);
    uint32_t m = zero_mask32(*(const ubytes32*)p) >> ((uintptr_t)s & 31);
    if (m) return (size_t)__builtin_ctz(m);
    for (p += 32; (uintptr_t)p & 127; p += 32) {
        m = zero_mask32(*(const ubytes32*)p);
        if (m) return (size_t)(p + __builtin_ctz(m) - s);
    }
    for (;; p += 128) {
        ubytes32 v0 = *(const ubytes32*)p, v1 = *(const ubytes32*)(p + 32);
        ubytes32 v2 = *(const ubytes32*)(p + 64), v3 = *(const ubytes32*)(p + 96);
        ubytes32 low = __builtin_elementwise_min(__builtin_elementwise_min(v0, v1), __builtin_elementwise_min(v2, v3));
        if (zero_mask32(low)) {
            uint64_t lo = zero_mask32(v0) | (uint64_t)zero_mask32(v1) << 32;
            if (lo) return (size_t)(p + __builtin_ctzll(lo) - s);
            uint64_t hi = zero_mask32(v2) | (uint64_t)zero_mask32(v3) << 32;
            return (size_t)(p + 64 + __builtin_ctzll(hi) - s);
        }
    }
}

// Zero where the bytes differ or the first one is zero.
__attribute__((target("avx2"))) static inline ubytes32 same_nonzero32(const signed char* a, const signed char* b) {
    ubytes32 x = *(const any_ubytes32*)a;
    ubytes32 y = *(const any_ubytes32*)b;
    return __builtin_elementwise_min(x, (ubytes32)(x == y));
}

// Bytes of a and b before the 128-byte block that holds the deciding position
// (first difference or the first string's end), looking at most room bytes
// ahead in whole blocks; *found tells whether such a block was seen.
__attribute__((target("avx2"))) static size_t equal_run_avx2(const signed char* a, const signed char* b, size_t room,
                                                             bool* found) {
    size_t at = 0;
    for (; room - at >= 128; at += 128) {
        ubytes32 v0 = same_nonzero32(a + at, b + at), v1 = same_nonzero32(a + at + 32, b + at + 32);
        ubytes32 v2 = same_nonzero32(a + at + 64, b + at + 64), v3 = same_nonzero32(a + at + 96, b + at + 96);
        ubytes32 low = __builtin_elementwise_min(__builtin_elementwise_min(v0, v1), __builtin_elementwise_min(v2, v3));
        if (zero_mask32(low)) {
            uint64_t lo = zero_mask32(v0) | (uint64_t)zero_mask32(v1) << 32;
            *found = true;
            return at + (lo ? (size_t)__builtin_ctzll(lo)
                            : 64 + (size_t)__builtin_ctzll(zero_mask32(v2) | (uint64_t)zero_mask32(v3) << 32));
        }
    }
    *found = false;
    return at;
}

__attribute__((noinline)) static size_t strlen_any(const char* s) {
    if (have_avx2()) return strlen_avx2(s);
    return (size_t)(scan(s, ZeroOnly()) - s);
}

// A terminator in the aligned 16 bytes that hold str's first byte ends it
// there; otherwise each way on is a tail call, so that strlen itself saves
// no registers and keeps nothing on the stack (the kit's stack realignment
// still gives it a three-instruction frame).
extern "C" size_t strlen(const char* str) {
    unsigned m = zero_mask(*(const ubytes16*)((uintptr_t)str & ~(uintptr_t)15)) >> ((uintptr_t)str & 15);
    if (m) return (size_t)__builtin_ctz(m);
    if (__builtin_expect(__atomic_load_n(&avx2_state, __ATOMIC_RELAXED) == 2, 1)) [[clang::musttail]] return strlen_avx2(str);
    [[clang::musttail]] return strlen_any(str);
}

// Bytes a load at p may read without leaving p's page.
static inline size_t page_room(const void* p) { return 4096 - ((uintptr_t)p & 4095); }

// Zero where the bytes differ or the first one is zero; non-zero elsewhere.
static inline ubytes16 same_nonzero(const signed char* a, const signed char* b) {
    ubytes16 x = *(const any_ubytes16*)a;
    ubytes16 y = *(const any_ubytes16*)b;
    return __builtin_elementwise_min(x, (ubytes16)(x == y));
}

// The result from the first position that differs or ends the first string
// (or from any equal, non-zero position before it).
static inline int settle(const signed char* a, const signed char* b) {
    for (; *a && *b; a++, b++) {
        if (*a != *b) return *a - *b;
    }
    if (*a) return 1;
    if (*b) return -1;
    return 0;
}

// strcmp past a first 16-byte block that decided nothing (or could not be
// read without leaving a page).
__attribute__((noinline)) static int strcmp_long(const char* s1, const char* s2) {
    const signed char* a = (const signed char*)s1;
    const signed char* b = (const signed char*)s2;
    size_t room;
    for (bool wide = have_avx2();;) {
        room = page_room(a) < page_room(b) ? page_room(a) : page_room(b);
        if (wide) {
            bool found;
            size_t at = equal_run_avx2(a, b, room, &found);
            a += at;
            b += at;
            room -= at;
            if (found) goto bytes;
        }
        for (; room >= 64; room -= 64) {
            ubytes16 v0 = same_nonzero(a, b), v1 = same_nonzero(a + 16, b + 16);
            ubytes16 v2 = same_nonzero(a + 32, b + 32), v3 = same_nonzero(a + 48, b + 48);
            ubytes16 low =
                __builtin_elementwise_min(__builtin_elementwise_min(v0, v1), __builtin_elementwise_min(v2, v3));
            if (zero_mask(low)) {
                size_t at = first_zero(v0, v1, v2, v3);
                a += at;
                b += at;
                goto bytes;
            }
            a += 64;
            b += 64;
        }
        for (; room >= 16; room -= 16) {
            unsigned stop = zero_mask(same_nonzero(a, b));
            if (stop) {
                a += __builtin_ctz(stop);
                b += __builtin_ctz(stop);
                goto bytes;
            }
            a += 16;
            b += 16;
        }
        // Fewer than 16 bytes before the nearer page end: the 16 bytes that
        // end there, once the strings have that many behind a (all equal and
        // non-zero, so only positions from a on can stop the walk).
        if ((size_t)(a - (const signed char*)s1) + room >= 16) {
            unsigned stop = zero_mask(same_nonzero(a + room - 16, b + room - 16)) >> (16 - room);
            if (stop) {
                a += __builtin_ctz(stop);
                b += __builtin_ctz(stop);
                goto bytes;
            }
            a += room;
            b += room;
            continue;
        }
        if (*a != *b || !*a) goto bytes;
        a++;
        b++;
    }
bytes:
    return settle(a, b);
}

// Signed difference of the first unequal pair; when one string ends first,
// 1 or -1 by which one still has bytes. Equal runs without a zero are stepped
// over 64 and then 16 bytes at a time while both loads stay inside the
// strings' pages; the last bytes before a page end are checked with the block
// that ends there (one byte at a time only in a string's first 16 bytes); the
// byte loop settles the result from the first position that differs or ends
// the first string. Short strings end in the first block, saving no
// registers (the longer way is a tail call).
extern "C" int strcmp(const char* s1, const char* s2) {
    const signed char* a = (const signed char*)s1;
    const signed char* b = (const signed char*)s2;
    // Both first blocks inside their pages (a string near a page end may
    // also be sent the long way: that way checks exactly).
    if ((((uintptr_t)a | (uintptr_t)b) & 4095) <= 4096 - 16) {
        unsigned stop = zero_mask(same_nonzero(a, b));
        if (stop) return settle(a + __builtin_ctz(stop), b + __builtin_ctz(stop));
    }
    [[clang::musttail]] return strcmp_long(s1, s2);
}

// Unsigned difference of the first unequal pair.
extern "C" int strncmp(const char* s1, const char* s2, size_t n) {
    const uint8_t* a = (const uint8_t*)s1;
    const uint8_t* b = (const uint8_t*)s2;
    for (; n; n--, a++, b++) {
        if (*a != *b) return *a - *b;
        if (!*a) return 0;
    }
    return 0;
}

// The first byte equal to ch, or the terminator.
static const char* find_byte_or_end(const char* s, char ch) {
    ZeroOrByte mark;
    for (int i = 0; i < 16; i++) mark.pattern[i] = (uint8_t)ch;
    return scan(s, mark);
}

// Only the low byte of c is sought; a zero low byte finds the terminator.
extern "C" char* strchr(const char* s, int c) {
    char ch = (char)c;
    const char* p = find_byte_or_end(s, ch);
    return *p == ch ? (char*)p : nullptr;
}

extern "C" char* strchrnul(const char* s, int c) { return (char*)find_byte_or_end(s, (char)c); }

// The terminator is found only for a c that is 0 as a whole.
extern "C" char* strrchr(const char* s, int c) {
    char ch = (char)c;
    const char* found = nullptr;
    for (; *s; s++)
        if (*s == ch) found = s;
    return c == 0 ? (char*)s : (char*)found;
}

extern "C" char* strstr(const char* str1, const char* str2) {
    if (!*str2) return (char*)str1;
    for (; *str1; str1++) {
        const char* a = str1;
        const char* b = str2;
        while (*a && *b && *a == *b) a++, b++;
        if (!*b) return (char*)str1;
    }
    return nullptr;
}

// One continuation pointer for the whole program: null once a string is used up.
extern "C" char* strtok(char* str, const char* delim) {
    static char* last = nullptr;
    if (str) last = str;
    if (!last) return nullptr;
    while (*last && strchr(delim, *last)) last++;
    if (!*last) {
        last = nullptr;
        return nullptr;
    }
    char* token = last;
    char* end = token;
    while (*end && !strchr(delim, *end)) end++;
    if (*end) {
        *end = 0;
        last = end + 1;
    } else {
        last = nullptr;
    }
    return token;
}

// ---- Numbers and text ----

extern "C" int isspace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

extern "C" int isdigit(int c) { return c >= '0' && c <= '9'; }

// Optional sign, then decimal digits; 32-bit arithmetic that wraps.
extern "C" int atoi(const char* pstr) {
    uint32_t integer_sign = 1;
    if (*pstr == '-') integer_sign = (uint32_t)-1;
    if (*pstr == '-' || *pstr == '+') pstr++;
    uint32_t ret_integer = 0;
    for (; *pstr >= '0' && *pstr <= '9'; pstr++) ret_integer = ret_integer * 10 + (uint32_t)(*pstr - '0');
    return (int)(ret_integer * integer_sign);
}

static int digit_value(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return 99;
}

// Saturates on overflow; *endptr is str unless a digit was consumed.
extern "C" int64_t strtol(const char* str, char** endptr, int base) {
    const char* s = str;
    int c;
    do c = (uint8_t)*s++;
    while (isspace(c));
    bool neg = false;
    if (c == '-') {
        neg = true;
        c = (uint8_t)*s++;
    } else if (c == '+') {
        c = (uint8_t)*s++;
    }
    if ((base == 0 || base == 16) && c == '0' && (*s == 'x' || *s == 'X') && digit_value((uint8_t)s[1]) < 16) {
        c = (uint8_t)s[1];
        s += 2;
        base = 16;
    }
    if (base == 0) base = c == '0' ? 8 : 10;
    uint64_t acc = 0;
    int any = 0;
    if (base >= 2 && base <= 36) {
        uint64_t cutoff = neg ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull;
        int cutlim = (int)(cutoff % (uint64_t)base);
        cutoff /= (uint64_t)base;
        for (;; c = (uint8_t)*s++) {
            int d = digit_value(c);
            if (d >= base) break;
            if (any < 0 || acc > cutoff || (acc == cutoff && d > cutlim)) {
                any = -1;
            } else {
                any = 1;
                acc = acc * (uint64_t)base + (uint64_t)d;
            }
        }
    }
    int64_t result;
    if (any < 0) result = neg ? (int64_t)0x8000000000000000ull : 0x7FFFFFFFFFFFFFFF;
    else result = (int64_t)(neg ? -acc : acc);
    if (endptr) *endptr = (char*)(any ? s - 1 : str);
    return result;
}

extern "C" int fls(unsigned int x) { return x ? 32 - __builtin_clz(x) : 0; }

// Keeps the leading digits when the buffer is too small.
extern "C" void uint64_to_string(uint64_t num, char* buffer, int buffer_size) {
    if (buffer_size <= 0) return;
    char temp[32];
    int n = 0;
    if (num == 0) temp[n++] = '0';
    for (; num && n < 31; num /= 10) temp[n++] = (char)('0' + num % 10);
    int i = 0;
    while (n > 0 && i < buffer_size - 1) buffer[i++] = temp[--n];
    buffer[i] = 0;
}

extern "C" void int_to_string(int num, char* buffer, int buffer_size) {
    if (buffer_size <= 0) return;
    uint64_t magnitude = num < 0 ? (uint64_t) - (int64_t)num : (uint64_t)num;
    if (num < 0 && buffer_size > 1) {
        *buffer++ = '-';
        buffer_size--;
    }
    uint64_to_string(magnitude, buffer, buffer_size);
}

// ---- Format engine ----
// The engine itself is in format_engine.h; here its Writer-driven entry
// points, one handler call per character. Read-only tables only: all working
// state of a call is on its stack.

extern "C" int skip_atoi(const char** s) { return engine::read_decimal(s); }

extern "C" size_t wnumber(Writer* writer, num_formatter_t fmter, num_fmt_type type) {
    engine::WriterSink out = {writer};
    return engine::number(out, fmter, type);
}

extern "C" size_t wfmt_arg(Writer* writer, const char** fmt_ptr, va_list args) {
    if (!writer || !writer->handler || !fmt_ptr || !*fmt_ptr || **fmt_ptr != '%') return 0;
    engine::WriterSink out = {writer};
    return engine::directive(out, fmt_ptr, args);
}

extern "C" size_t vwprintf(Writer* writer, const char* fmt, va_list args) {
    if (!writer || !writer->handler || !fmt) return 0;
    engine::WriterSink out = {writer};
    return engine::format(out, fmt, args);
}

// ---- Buffer front-ends ----
// The handlers serve Writers that other code sets up; the front-ends format
// through a BufferSink instead (the same characters stored, the terminator
// written once at the end).

// Stores while room is left for the terminator, re-terminating each time.
uint8_t safe_buf_writer_handler(Writer* writer, char ch) {
    SafeBufWriterData* d = (SafeBufWriterData*)writer->data;
    if (d->idx + 1 >= d->max_size) return 1;
    d->buf[d->idx++] = ch;
    d->buf[d->idx] = 0;
    return 0;
}

uint8_t unsafe_buf_writer_handler(Writer* writer, char ch) {
    UnsafeBufWriterData* d = (UnsafeBufWriterData*)writer->data;
    d->buf[d->idx++] = ch;
    d->buf[d->idx] = 0;
    return 0;
}

// At most size - 1 characters and a terminator; the full length is returned.
static inline int format_bounded(char* str, size_t size, const char* format, va_list ap) {
    str[0] = 0;
    engine::BufferSink out = {str, 0, size - 1};
    size_t count = engine::format(out, format, ap);
    str[out.idx] = 0;
    return (int)count;
}

extern "C" int vsnprintf(char* str, size_t size, const char* format, va_list ap) {
    if (!str || !format || size == 0) return -1;
    return format_bounded(str, size, format, ap);
}

extern "C" int snprintf(char* str, size_t size, const char* format, ...) {
    if (!str || !format || size == 0) return -1;
    va_list ap;
    va_start(ap, format);
    int count = format_bounded(str, size, format, ap);
    va_end(ap);
    return count;
}

extern "C" int simple_snprintf(char* str, size_t size, const char* format, ...) {
    if (size == 0) return 0;
    va_list ap;
    va_start(ap, format);
    int count = vsnprintf(str, size, format, ap);
    va_end(ap);
    return count;
}

// Formats into a stack buffer that keeps at most 4095 characters, copies them
// to str and returns the full count.
extern "C" int sprintf(char* str, const char* format, ...) {
    if (!str || !format) return -1;
    char buffer[4096];
    va_list ap;
    va_start(ap, format);
    int count = format_bounded(buffer, sizeof buffer, format, ap);
    va_end(ap);
    size_t copy_len = (size_t)count < sizeof buffer - 1 ? (size_t)count : sizeof buffer - 1;
    memcpy(str, buffer, copy_len);
    str[copy_len] = 0;
    return count;
}
