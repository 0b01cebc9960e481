// The C library core: memory and string functions, number/text conversion,
// the Writer-driven format engine and its buffer front-ends.
#include <rtcore.h>

// 64-bit words through byte pointers: any alignment on loads, aligned stores.
typedef uint64_t __attribute__((may_alias, aligned(1))) any_word;
typedef uint64_t __attribute__((may_alias)) aligned_word;

// The byte 1 in all eight positions of a word.
static const uint64_t ONES = 0x0101010101010101ull;

// ---- Memory ----

// Forward copy: single bytes until the destination is 8-byte aligned, then
// words (the source is read unaligned), then the tail bytes.
extern "C" void* memcpy(void* dest, const void* src, size_t n) {
    uint8_t* d = (uint8_t*)dest;
    const uint8_t* s = (const uint8_t*)src;
    if (n > 7) {
        size_t align = (uintptr_t)d & 7;
        if (align) {
            size_t head = 8 - align;
            n -= head;
            while (head--) *d++ = *s++;
        }
        for (size_t words = n / 8; words; words--) {
            *(aligned_word*)d = *(const any_word*)s;
            d += 8;
            s += 8;
        }
        n %= 8;
    }
    while (n--) *d++ = *s++;
    return dest;
}

// Overlapping areas: a destination below the source copies forward (every
// word is read before its bytes are overwritten), one above it backward.
extern "C" void* memmove(void* dest, const void* src, size_t n) {
    uint8_t* d = (uint8_t*)dest;
    const uint8_t* s = (const uint8_t*)src;
    if ((uintptr_t)d <= (uintptr_t)s || (uintptr_t)d >= (uintptr_t)s + n) return memcpy(dest, src, n);
    d += n;
    s += n;
    if (n > 7) {
        size_t tail = (uintptr_t)d & 7;
        n -= tail;
        while (tail--) *--d = *--s;
        for (size_t words = n / 8; words; words--) {
            d -= 8;
            s -= 8;
            *(aligned_word*)d = *(const any_word*)s;
        }
        n %= 8;
    }
    while (n--) *--d = *--s;
    return dest;
}

extern "C" void* memset(void* dst, int val, size_t size) {
    uint8_t* d = (uint8_t*)dst;
    uint8_t v = (uint8_t)val;
    while (size && ((uintptr_t)d & 7)) {
        *d++ = v;
        size--;
    }
    uint64_t pattern = v * ONES;
    while (size > 7) {
        *(aligned_word*)d = pattern;
        d += 8;
        size -= 8;
    }
    while (size--) *d++ = v;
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
    while ((*d++ = *src++)) {
    }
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
typedef uint8_t ubytes16 __attribute__((vector_size(16), may_alias));
typedef uint8_t any_ubytes16 __attribute__((vector_size(16), may_alias, aligned(1)));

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

// The first byte of s that mark turns into zero: the aligned block holding s
// (bytes before s shifted out), blocks up to a 64-byte boundary, then 64
// bytes per step.
template <class Mark> static const char* scan(const char* s, Mark mark) {
    const char* p = (const char*)((uintptr_t)s & ~(uintptr_t)15);
    unsigned m = zero_mask(mark(*(const ubytes16*)p)) >> ((uintptr_t)s & 15);
    if (m) return s + __builtin_ctz(m);
    for (p += 16; (uintptr_t)p & 63; p += 16) {
        m = zero_mask(mark(*(const ubytes16*)p));
        if (m) return p + __builtin_ctz(m);
    }
    for (;; p += 64) {
        ubytes16 v0 = mark(*(const ubytes16*)p), v1 = mark(*(const ubytes16*)(p + 16));
        ubytes16 v2 = mark(*(const ubytes16*)(p + 32)), v3 = mark(*(const ubytes16*)(p + 48));
        ubytes16 low = __builtin_elementwise_min(__builtin_elementwise_min(v0, v1), __builtin_elementwise_min(v2, v3));
        if (zero_mask(low)) {
            uint64_t all = zero_mask(v0) | (uint64_t)zero_mask(v1) << 16 | (uint64_t)zero_mask(v2) << 32 |
                           (uint64_t)zero_mask(v3) << 48;
            return p + __builtin_ctzll(all);
        }
    }
}

extern "C" size_t strlen(const char* str) { return (size_t)(scan(str, ZeroOnly()) - str); }

// Bytes a load at p may read without leaving p's page.
static inline size_t page_room(const void* p) { return 4096 - ((uintptr_t)p & 4095); }

// Signed difference of the first unequal pair; when one string ends first,
// 1 or -1 by which one still has bytes. Equal 16-byte runs without a zero are
// stepped over whole while both loads stay inside the strings' pages (near a
// page end, one byte at a time); the byte loop settles the result from the
// first position that differs or ends the first string.
extern "C" int strcmp(const char* s1, const char* s2) {
    const signed char* a = (const signed char*)s1;
    const signed char* b = (const signed char*)s2;
    for (;;) {
        size_t room = page_room(a) < page_room(b) ? page_room(a) : page_room(b);
        for (size_t blocks = room / 16; blocks; blocks--) {
            ubytes16 x = *(const any_ubytes16*)a;
            ubytes16 y = *(const any_ubytes16*)b;
            unsigned stop = zero_mask(x) | (zero_mask(x ^ y) ^ 0xFFFF);
            if (stop) {
                a += __builtin_ctz(stop);
                b += __builtin_ctz(stop);
                goto bytes;
            }
            a += 16;
            b += 16;
        }
        if (*a != *b || !*a) goto bytes;
        a++;
        b++;
    }
bytes:
    for (; *a && *b; a++, b++) {
        if (*a != *b) return *a - *b;
    }
    if (*a) return 1;
    if (*b) return -1;
    return 0;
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

extern "C" int isspace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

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
    if (any < 0)
        result = neg ? (int64_t)0x8000000000000000ull : 0x7FFFFFFFFFFFFFFF;
    else
        result = (int64_t)(neg ? -acc : acc);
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
    uint64_t magnitude = num < 0 ? (uint64_t)-(int64_t)num : (uint64_t)num;
    if (num < 0 && buffer_size > 1) {
        *buffer++ = '-';
        buffer_size--;
    }
    uint64_to_string(magnitude, buffer, buffer_size);
}

// ---- Format engine ----
// Read-only tables only: all working state of a call is on its stack.

static const char upper_digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
static const char lower_digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
static const char null_str[] = "(null)";

// One character to the sink; it counts whatever the handler answers.
static inline void emit(Writer* writer, char ch, size_t* count) {
    writer->handler(writer, ch);
    (*count)++;
}

static inline bool is_decimal(char c) { return c >= '0' && c <= '9'; }

extern "C" int skip_atoi(const char** s) {
    uint32_t value = 0;
    for (; is_decimal(**s); (*s)++) value = value * 10 + (uint32_t)(**s - '0');
    return (int)value;
}

extern "C" size_t wnumber(Writer* writer, num_formatter_t fmter, num_fmt_type type) {
    const char* digits = type.small ? lower_digits : upper_digits;
    if (type.left) type.zeropad = 0;
    uint64_t base = fmter.base;
    if (base < 2 || base > 36) return 0;
    char fill = type.zeropad ? '0' : ' ';
    int64_t width = (int64_t)fmter.size;
    int64_t precision = (int64_t)fmter.precision;
    uint64_t num = fmter.num;

    char sign = 0;
    if (type.sign && (int64_t)num < 0) {
        sign = '-';
        num = -num;
    } else if (type.plus) {
        sign = '+';
    } else if (type.space) {
        sign = ' ';
    }
    if (sign) width--;
    if (type.special) width -= base == 16 ? 2 : base == 8 ? 1 : 0;

    char tmp[65];
    int64_t n = 0;
    if (num == 0) tmp[n++] = '0';
    // The bases the conversions use get a constant divisor (a multiply or a
    // shift instead of a division per digit); the digits are the same.
    switch (base) {
    case 10: for (; num; num /= 10) tmp[n++] = digits[num % 10]; break;
    case 16: for (; num; num >>= 4) tmp[n++] = digits[num & 15]; break;
    case 8: for (; num; num >>= 3) tmp[n++] = digits[num & 7]; break;
    case 2: for (; num; num >>= 1) tmp[n++] = digits[num & 1]; break;
    default: for (; num; num /= base) tmp[n++] = digits[num % base]; break;
    }
    if (precision < n) precision = n;
    width -= precision;

    size_t count = 0;
    if (!type.zeropad && !type.left)
        for (; width > 0; width--) emit(writer, ' ', &count);
    if (sign) emit(writer, sign, &count);
    if (type.special && (base == 8 || base == 16)) {
        emit(writer, '0', &count);
        if (base == 16) emit(writer, digits[33], &count);
    }
    if (!type.left)
        for (; width > 0; width--) emit(writer, fill, &count);
    for (; precision > n; precision--) emit(writer, '0', &count);
    while (n > 0) emit(writer, tmp[--n], &count);
    for (; width > 0; width--) emit(writer, ' ', &count);
    return count;
}

// A signed integer argument of the size class, sign-extended to 64 bits.
static uint64_t take_signed(va_list args, int size) {
    switch (size) {
    case HALF_2: return (uint64_t)(int64_t)(int8_t)va_arg(args, int);
    case HALF_1: return (uint64_t)(int64_t)(int16_t)va_arg(args, int);
    case INT: return (uint64_t)(int64_t)va_arg(args, int);
    default: return va_arg(args, uint64_t);
    }
}

// An unsigned integer argument of the size class, zero-extended to 64 bits.
static uint64_t take_unsigned(va_list args, int size) {
    switch (size) {
    case HALF_2: return (uint8_t)va_arg(args, unsigned int);
    case HALF_1: return (uint16_t)va_arg(args, unsigned int);
    case INT: return va_arg(args, unsigned int);
    default: return va_arg(args, uint64_t);
    }
}

// Text of length len in a field of width (negative counts as 0), spaces as padding.
static size_t write_padded(Writer* writer, const char* text, size_t len, int64_t width, bool left) {
    size_t count = 0;
    int64_t pad = width > (int64_t)len ? width - (int64_t)len : 0;
    if (!left)
        for (; pad > 0; pad--) emit(writer, ' ', &count);
    for (size_t i = 0; i < len; i++) emit(writer, text[i], &count);
    for (; pad > 0; pad--) emit(writer, ' ', &count);
    return count;
}

extern "C" size_t wfmt_arg(Writer* writer, const char** fmt_ptr, va_list args) {
    if (!writer || !writer->handler || !fmt_ptr || !*fmt_ptr || **fmt_ptr != '%') return 0;
    const char* p = *fmt_ptr;
    num_fmt_type type = {};
    int64_t width = 0;
    int64_t precision = 0;
    int size = INT;

    // Flags, width, precision and modifiers, in any mix, up to the conversion.
    for (;;) {
        char c = *++p;
        if (c == ' ') { type.space = 1; continue; }
        if (c == '#') { type.special = 1; continue; }
        if (c == '+') { type.plus = 1; continue; }
        if (c == '-') { type.left = 1; continue; }
        if (c == '0') { type.zeropad = 1; continue; }
        if (c >= '1' && c <= '9') {
            width = skip_atoi(&p);
        } else if (c == '*') {
            p++;
            width = va_arg(args, int);
        }
        if (*p == '.') {
            p++;
            if (is_decimal(*p)) {
                precision = skip_atoi(&p);
            } else if (*p == '*') {
                p++;
                precision = va_arg(args, int);
            }
        }
        if (*p == 'h') {
            if (size > HALF_2) size--;
        } else if (*p == 'l' || *p == 'L') {
            size += *p == 'l' ? 1 : 2;
            if (size > LONG_2) size = LONG_2;
        } else if (*p == 'z') {
            size = SIZE_T;
        } else {
            break;
        }
    }
    *fmt_ptr = p;

    num_formatter_t num = {0, 10, (size_t)width, (size_t)precision};
    switch (*p) {
    case 'd':
    case 'i':
        type.sign = 1;
        num.num = take_signed(args, size);
        break;
    case 'u': num.num = take_unsigned(args, size); break;
    case 'o':
        num.base = 8;
        num.num = take_unsigned(args, size);
        break;
    case 'x':
        type.small = 1;
        num.base = 16;
        num.num = take_unsigned(args, size);
        break;
    case 'X':
        num.base = 16;
        num.num = take_unsigned(args, size);
        break;
    case 'b':
        num.base = 2;
        num.num = take_unsigned(args, size);
        break;
    case 'p':
        type.small = type.special = type.zeropad = 1;
        num.base = 16;
        num.num = va_arg(args, uint64_t);
        if (width <= 15) num.size = 16;
        break;
    case 'c': {
        char ch = (char)va_arg(args, int);
        return write_padded(writer, &ch, 1, width, type.left);
    }
    case 's': {
        const char* s = va_arg(args, const char*);
        if (!s) s = null_str;
        return write_padded(writer, s, strlen(s), width, type.left);
    }
    case 'n': (void)va_arg(args, void*); return 0;
    case '%': {
        size_t count = 0;
        emit(writer, '%', &count);
        return count;
    }
    default: return 0; // unknown conversion (floating point among them), or the format's end
    }
    return wnumber(writer, num, type);
}

extern "C" size_t vwprintf(Writer* writer, const char* fmt, va_list args) {
    if (!writer || !writer->handler || !fmt) return 0;
    size_t count = 0;
    for (const char* p = fmt; *p; p++) {
        if (*p != '%') {
            emit(writer, *p, &count);
            continue;
        }
        count += wfmt_arg(writer, &p, args);
        if (!*p) break; // the format ended inside a directive
    }
    return count;
}

// ---- Buffer front-ends ----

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

extern "C" int vsnprintf(char* str, size_t size, const char* format, va_list ap) {
    if (!str || !format || size == 0) return -1;
    str[0] = 0;
    SafeBufWriterData data = {0, size, str};
    Writer writer = {&data, safe_buf_writer_handler};
    size_t count = vwprintf(&writer, format, ap);
    str[data.idx] = 0;
    return (int)count;
}

extern "C" int snprintf(char* str, size_t size, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int count = vsnprintf(str, size, format, ap);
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
    buffer[0] = 0;
    SafeBufWriterData data = {0, sizeof buffer, buffer};
    Writer writer = {&data, safe_buf_writer_handler};
    va_list ap;
    va_start(ap, format);
    size_t count = vwprintf(&writer, format, ap);
    va_end(ap);
    size_t copy_len = count < sizeof buffer - 1 ? count : sizeof buffer - 1;
    memcpy(str, buffer, copy_len);
    str[copy_len] = 0;
    return (int)count;
}
