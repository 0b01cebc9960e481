// std::to_string and the std::sto* conversions, over the C library's
// snprintf and strto*. Without exceptions, a text that is no number or a
// value out of range stops the program with a message.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

_LIBCPP_BEGIN_NAMESPACE_STD

namespace {

// Formats into a 64-byte buffer; a failed snprintf (negative n) or output that would not fit (n of
// 64 or more) gives an empty string rather than a truncated one.
template <class T>
string format(const char* fmt, T value) {
    char buf[64];
    int n = snprintf(buf, sizeof buf, fmt, value);
    return string(buf, n > 0 && (size_t)n < sizeof buf ? (size_t)n : 0);
}

template <class T, class Parse>
T convert(const char* what, const string& text, size_t* idx, Parse parse) {
    const char* start = text.c_str();
    char* end;
    // errno is cleared so that an ERANGE left by earlier calls is not taken for an overflow of
    // this parse.
    int saved = errno;
    errno = 0;
    auto value = parse(start, &end);
    // strto* leave end at start when no digits were read, as for "" or "x1".
    if (end == start) __libcpp_verbose_abort("%s: no conversion of \"%s\"", what, start);
    if (errno == ERANGE) __libcpp_verbose_abort("%s: \"%s\" out of range", what, start);
    // The caller's errno comes back only after a successful conversion.
    errno = saved;
    // idx counts the characters consumed, e.g. 2 for "12ab".
    if (idx) *idx = (size_t)(end - start);
    return (T)value;
}

}  // namespace

string to_string(int v) { return format("%d", v); }
string to_string(unsigned v) { return format("%u", v); }
string to_string(long v) { return format("%ld", v); }
string to_string(unsigned long v) { return format("%lu", v); }
string to_string(long long v) { return format("%lld", v); }
string to_string(unsigned long long v) { return format("%llu", v); }
// %f always prints six decimals, so 1.5 becomes "1.500000".
string to_string(float v) { return format("%f", (double)v); }
string to_string(double v) { return format("%f", v); }
string to_string(long double v) { return format("%Lf", v); }

int stoi(const string& s, size_t* idx, int base) {
    // strtol returns a 64-bit long here, so "3000000000" parses without ERANGE and is caught only
    // by the INT_MIN/INT_MAX check below.
    long v = convert<long>("stoi", s, idx, [base](const char* p, char** e) { return strtol(p, e, base); });
    if (v < INT_MIN || v > INT_MAX) __libcpp_verbose_abort("stoi: \"%s\" out of range", s.c_str());
    return (int)v;
}
long stol(const string& s, size_t* idx, int base) {
    return convert<long>("stol", s, idx, [base](const char* p, char** e) { return strtol(p, e, base); });
}
unsigned long stoul(const string& s, size_t* idx, int base) {
    // strtoul accepts a leading minus and negates, so "-1" yields ULONG_MAX without ERANGE.
    return convert<unsigned long>("stoul", s, idx, [base](const char* p, char** e) { return strtoul(p, e, base); });
}
long long stoll(const string& s, size_t* idx, int base) {
    return convert<long long>("stoll", s, idx, [base](const char* p, char** e) { return strtoll(p, e, base); });
}
unsigned long long stoull(const string& s, size_t* idx, int base) {
    return convert<unsigned long long>("stoull", s, idx,
                                       [base](const char* p, char** e) { return strtoull(p, e, base); });
}
// strtof parses directly as float, so its own ERANGE reports float overflow.
float stof(const string& s, size_t* idx) { return convert<float>("stof", s, idx, strtof); }
double stod(const string& s, size_t* idx) { return convert<double>("stod", s, idx, strtod); }
// The C library has no strtold for this long double: read as a double.
long double stold(const string& s, size_t* idx) { return convert<double>("stold", s, idx, strtod); }

_LIBCPP_END_NAMESPACE_STD
