// The format engine, written once for every kind of sink. A sink has three
// operations: put (one character), put_n (a run of characters) and fill (one
// character repeated); the engine sends its output strictly in order through
// them and counts it itself. WriterSink turns each character into one handler
// call of a Writer, which is what vwprintf and the exported pieces use; a
// front-end that owns its buffer (snprintf, napi_Printf) passes a sink that
// stores directly, so its bookkeeping stays in registers and runs are copied
// whole. Included by rtcore.cpp and termcalls.cpp; not part of the kit.
#ifndef NORVANE_FORMAT_ENGINE_H
#define NORVANE_FORMAT_ENGINE_H

#include <rtcore.h>

namespace engine {

typedef uint64_t __attribute__((may_alias, aligned(1))) any_u64;
typedef uint32_t __attribute__((may_alias, aligned(1))) any_u32;
typedef uint16_t __attribute__((may_alias, aligned(1))) any_u16;

// A copy of up to 16 bytes without a call: overlapping moves that read and
// write only the n bytes themselves; longer runs go to memcpy.
static inline void copy_run(char* d, const char* s, size_t n) {
    if (n > 16) {
        memcpy(d, s, n);
    } else if (n >= 8) {
        uint64_t a = *(const any_u64*)s, b = *(const any_u64*)(s + n - 8);
        *(any_u64*)d = a;
        *(any_u64*)(d + n - 8) = b;
    } else if (n >= 4) {
        uint32_t a = *(const any_u32*)s, b = *(const any_u32*)(s + n - 4);
        *(any_u32*)d = a;
        *(any_u32*)(d + n - 4) = b;
    } else if (n) {
        char a = s[0], b = s[n / 2], c = s[n - 1];
        d[0] = a;
        d[n / 2] = b;
        d[n - 1] = c;
    }
}

// n (at most 16) copies of c in two overlapping stores (three bytes below 4):
// no loop and no call. memset's short sizes too.
static inline void fill_small(char* d, char c, size_t n) {
    uint64_t v = (uint8_t)c * 0x0101010101010101ull;
    if (n >= 8) {
        *(any_u64*)d = v;
        *(any_u64*)(d + n - 8) = v;
    } else if (n >= 4) {
        *(any_u32*)d = (uint32_t)v;
        *(any_u32*)(d + n - 4) = (uint32_t)v;
    } else if (n) {
        d[0] = c;
        d[n / 2] = c;
        d[n - 1] = c;
    }
}

// n copies of c, short runs without a call.
static inline void fill_run(char* d, char c, size_t n) {
    if (n > 16) memset(d, c, n);
    else fill_small(d, c, n);
}

// Every character is one handler call, whatever the handler answers.
struct WriterSink {
    Writer* writer;
    void put(char c) { writer->handler(writer, c); }
    void put_n(const char* s, size_t n) {
        for (size_t i = 0; i < n; i++) writer->handler(writer, s[i]);
    }
    void fill(char c, size_t n) {
        for (; n; n--) writer->handler(writer, c);
    }
};

// At most limit characters are stored, in order, from buf; later ones are
// dropped. The owner writes the terminator at idx when formatting is done.
struct BufferSink {
    char* buf;
    size_t idx;
    size_t limit;
    void put(char c) {
        if (idx < limit) buf[idx++] = c;
    }
    void put_n(const char* s, size_t n) {
        size_t room = limit - idx;
        if (n > room) n = room;
        copy_run(buf + idx, s, n);
        idx += n;
    }
    void fill(char c, size_t n) {
        size_t room = limit - idx;
        if (n > room) n = room;
        fill_run(buf + idx, c, n);
        idx += n;
    }
};

static const char upper_digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
static const char lower_digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
static const char null_str[] = "(null)";
// "00", "01", ... "99": two decimal digits per division.
static const char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

static inline bool is_decimal(char c) { return c >= '0' && c <= '9'; }

static inline int read_decimal(const char** s) {
    uint32_t value = 0;
    for (; is_decimal(**s); (*s)++) value = value * 10 + (uint32_t)(**s - '0');
    return (int)value;
}

// The digits of num in base, most significant first, ending at end; returns
// their start. The bases the conversions use get a constant divisor.
static inline char* digits_of(uint64_t num, uint64_t base, const char* digits, char* end) {
    char* p = end;
    if (num == 0) *--p = '0';
    switch (base) {
    case 10:
        for (; num >= 100; num /= 100) {
            p -= 2;
            *(any_u16*)p = *(const any_u16*)(digit_pairs + 2 * (num % 100));
        }
        if (num >= 10) {
            p -= 2;
            *(any_u16*)p = *(const any_u16*)(digit_pairs + 2 * num);
        } else if (num) {
            *--p = (char)('0' + num);
        }
        break;
    case 16:
        for (; num; num >>= 4) *--p = digits[num & 15];
        break;
    case 8:
        for (; num; num >>= 3) *--p = digits[num & 7];
        break;
    case 2:
        for (; num; num >>= 1) *--p = digits[num & 1];
        break;
    default:
        for (; num; num /= base) *--p = digits[num % base];
        break;
    }
    return p;
}

template <class Sink>
static size_t number(Sink& out, num_formatter_t fmter, num_fmt_type type) {
    const char* digits = type.small ? lower_digits : upper_digits;
    if (type.left) type.zeropad = 0;
    uint64_t base = fmter.base;
    if (base < 2 || base > 36) return 0;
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
    bool prefix = type.special && (base == 8 || base == 16);
    if (sign) width--;
    if (type.special) width -= base == 16 ? 2 : base == 8 ? 1 : 0;

    char tmp[66];
    char* end = tmp + sizeof tmp;
    char* start = digits_of(num, base, digits, end);
    int64_t n = end - start;
    if (precision < n) precision = n;
    width -= precision;

    size_t count = 0;
    if (width > 0 && !type.zeropad && !type.left) {
        out.fill(' ', (size_t)width);
        count += (size_t)width;
        width = 0;
    }
    if (sign) {
        out.put(sign);
        count++;
    }
    if (prefix) {
        out.put('0');
        count++;
        if (base == 16) {
            out.put(digits[33]);
            count++;
        }
    }
    if (width > 0 && !type.left) {  // zero fill (the space case was handled above)
        out.fill('0', (size_t)width);
        count += (size_t)width;
        width = 0;
    }
    if (precision > n) {
        out.fill('0', (size_t)(precision - n));
        count += (size_t)(precision - n);
    }
    out.put_n(start, (size_t)n);
    count += (size_t)n;
    if (width > 0) {
        out.fill(' ', (size_t)width);
        count += (size_t)width;
    }
    return count;
}

// A signed integer argument of the size class, sign-extended to 64 bits.
static inline uint64_t take_signed(va_list args, int size) {
    switch (size) {
    case HALF_2: return (uint64_t)(int64_t)(int8_t)va_arg(args, int);
    case HALF_1: return (uint64_t)(int64_t)(int16_t)va_arg(args, int);
    case INT: return (uint64_t)(int64_t)va_arg(args, int);
    default: return va_arg(args, uint64_t);
    }
}

// An unsigned integer argument of the size class, zero-extended to 64 bits.
static inline uint64_t take_unsigned(va_list args, int size) {
    switch (size) {
    case HALF_2: return (uint8_t)va_arg(args, unsigned int);
    case HALF_1: return (uint16_t)va_arg(args, unsigned int);
    case INT: return va_arg(args, unsigned int);
    default: return va_arg(args, uint64_t);
    }
}

// Text of length len in a field of width (negative counts as 0), spaces as padding.
template <class Sink>
static size_t padded(Sink& out, const char* text, size_t len, int64_t width, bool left) {
    size_t pad = width > (int64_t)len ? (size_t)width - len : 0;
    if (!left && pad) out.fill(' ', pad);
    out.put_n(text, len);
    if (left && pad) out.fill(' ', pad);
    return len + pad;
}

// One directive at *fmt_ptr (a '%'); leaves *fmt_ptr on its last character.
template <class Sink>
static size_t directive(Sink& out, const char** fmt_ptr, va_list args) {
    const char* p = *fmt_ptr;
    num_fmt_type type = {};
    int64_t width = 0;
    int64_t precision = 0;
    int size = INT;

    // Flags, width, precision and modifiers, in any mix, up to the conversion.
    for (;;) {
        char c = *++p;
        switch (c) {
        case ' ': type.space = 1; continue;
        case '#': type.special = 1; continue;
        case '+': type.plus = 1; continue;
        case '-': type.left = 1; continue;
        case '0': type.zeropad = 1; continue;
        default: break;
        }
        if (c >= '1' && c <= '9') {
            width = read_decimal(&p);
        } else if (c == '*') {
            p++;
            width = va_arg(args, int);
        }
        if (*p == '.') {
            p++;
            if (is_decimal(*p)) {
                precision = read_decimal(&p);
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
        return padded(out, &ch, 1, width, type.left);
    }
    case 's': {
        const char* s = va_arg(args, const char*);
        if (!s) s = null_str;
        return padded(out, s, strlen(s), width, type.left);
    }
    case 'n': (void)va_arg(args, void*); return 0;
    case '%': out.put('%'); return 1;
    default: return 0;  // unknown conversion (floating point among them), or the format's end
    }
    return number(out, num, type);
}

// The whole format: runs of plain text go out whole, directives one by one.
template <class Sink>
static size_t format(Sink& out, const char* p, va_list args) {
    size_t count = 0;
    for (;;) {
        const char* run = p;
        while (*p && *p != '%') p++;
        if (p != run) {
            out.put_n(run, (size_t)(p - run));
            count += (size_t)(p - run);
        }
        if (!*p) return count;
        count += directive(out, &p, args);
        if (!*p) return count;  // the format ended inside a directive
        p++;
    }
}

}  // namespace engine

#endif
