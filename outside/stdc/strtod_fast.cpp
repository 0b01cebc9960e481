// The common case of strtod and strtof: decimal text whose value is a normal
// number, converted by fast_float (Debian's libfast-float-dev, built in from
// its headers), which rounds correctly and needs no big numbers for most
// inputs. outside/stdc/strtod.c calls these for text that starts with a digit
// or a point, and leaves every other case (hexadecimal, infinities, NaNs,
// zero, overflow, subnormal results) to musl's conversion.
#include <fast_float/fast_float.h>

#include <cfloat>

namespace {

// The end of the longest run of characters a decimal number can hold: the
// number fast_float reads lies inside it, and nothing past the text's end is
// read.
const char* number_end(const char* s) {
    while ((*s >= '0' && *s <= '9') || *s == '.' || *s == 'e' || *s == 'E' || *s == '+' || *s == '-') s++;
    return s;
}

template <class T>
int convert(const char* s, T* out, const char** end, T least) {
    T value;
    auto r = fast_float::from_chars(s, number_end(s), value, fast_float::chars_format::general);
    if (r.ec != std::errc() || !(value > least && value <= std::numeric_limits<T>::max())) return 0;
    *out = value;
    *end = r.ptr;
    return 1;
}

}  // namespace

// 1 with *out and *end set when s (no sign, no spaces) is a decimal number
// whose value is a normal double or float above the smallest (which may have
// been rounded up to from below); 0 leaves it to the full conversion.
extern "C" int __nstd_fast_strtod(const char* s, double* out, const char** end) {
    return convert(s, out, end, DBL_MIN);
}

extern "C" int __nstd_fast_strtof(const char* s, float* out, const char** end) {
    return convert(s, out, end, FLT_MIN);
}
