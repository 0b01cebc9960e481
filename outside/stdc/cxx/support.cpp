// The few out-of-line pieces the libc++ headers expect from their library:
// the abort with a message, and the std::string members the headers declare
// as instantiated elsewhere.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

_LIBCPP_BEGIN_NAMESPACE_STD

[[noreturn]] void __libcpp_verbose_abort(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::abort();
}

#define DEFINE_MEMBER(...) template __VA_ARGS__;
_LIBCPP_STRING_V1_EXTERN_TEMPLATE_LIST(DEFINE_MEMBER, char)
#ifndef _LIBCPP_HAS_NO_WIDE_CHARACTERS
_LIBCPP_STRING_V1_EXTERN_TEMPLATE_LIST(DEFINE_MEMBER, wchar_t)
#endif
#undef DEFINE_MEMBER
template _LIBCPP_EXPORTED_FROM_ABI string operator+
    <char, char_traits<char>, allocator<char>>(char const*, string const&);

_LIBCPP_END_NAMESPACE_STD
