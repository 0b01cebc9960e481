// std::sort for the arithmetic types, which the <algorithm> headers declare
// as instantiated in the library: the headers' introsort with a depth limit
// of twice the logarithm of the length.
#include <algorithm>

_LIBCPP_BEGIN_NAMESPACE_STD

// The comparator named in the declaration only marks the ordering (its type
// is empty); the sort compares with __less<>.
template <class Comp, class Iter>
void __sort(Iter first, Iter last, Comp) {
    __less<> less;
    auto depth = 2 * std::__log2i(last - first);
    std::__introsort<_ClassicAlgPolicy, __less<>&, Iter, __use_branchless_sort<__less<>, Iter>::value>(first, last,
                                                                                                       less, depth);
}

#define SORT_FOR(T) template void __sort<__less<T>&, T*>(T*, T*, __less<T>&);
SORT_FOR(char)
#ifndef _LIBCPP_HAS_NO_WIDE_CHARACTERS
SORT_FOR(wchar_t)
#endif
SORT_FOR(signed char)
SORT_FOR(unsigned char)
SORT_FOR(short)
SORT_FOR(unsigned short)
SORT_FOR(int)
SORT_FOR(unsigned)
SORT_FOR(long)
SORT_FOR(unsigned long)
SORT_FOR(long long)
SORT_FOR(unsigned long long)
SORT_FOR(float)
SORT_FOR(double)
SORT_FOR(long double)
#undef SORT_FOR

_LIBCPP_END_NAMESPACE_STD
