// operator new keeps its 16-byte alignment for every size, though the
// allocator gives 8-byte aligned blocks of 8, 24, 40... bytes to malloc:
// the compiler assumes 16 for whatever new returns. Each size is asked for
// many times over (so reused blocks are seen too), by every form of new.
#include <liballoc/alloc.h>
#include "../common/check.h"

namespace std {
struct nothrow_t {
    explicit nothrow_t() = default;
};
extern const nothrow_t nothrow;
}  // namespace std
void* operator new(size_t, const std::nothrow_t&) noexcept;
void* operator new[](size_t, const std::nothrow_t&) noexcept;

struct alignas(16) Pair {
    long double a;
};

int main(int, char**, char**) {
    enum { LIVE = 64 };
    void* held[4][LIVE];
    for (size_t n = 0; n <= 300 && !check_failures; n++) {
        for (int k = 0; k < LIVE; k++) {
            held[0][k] = operator new(n);
            held[1][k] = operator new[](n);
            held[2][k] = operator new(n, std::nothrow);
            held[3][k] = operator new[](n, std::nothrow);
            for (int f = 0; f < 4; f++)
                if (!held[f][k] || ((uint64_t)held[f][k] & 15)) check_u64("new gives 16-byte aligned memory", n, ~0ull);
        }
        for (int k = 0; k < LIVE; k++) {
            operator delete(held[0][k]);
            operator delete[](held[1][k]);
            operator delete(held[2][k]);
            operator delete[](held[3][k]);
        }
    }
    // malloc itself: an 8-byte block in a run of them is 8-byte aligned only.
    void* small[LIVE];
    int odd = 0;
    for (int k = 0; k < LIVE; k++) small[k] = malloc(8), odd |= (int)((uint64_t)small[k] & 8);
    check_true("malloc(8) packs blocks 8 bytes apart", odd != 0);
    for (int k = 0; k < LIVE; k++) free(small[k]);
    Pair* p = new Pair[3];
    check_u64("array of 16-byte aligned records", (uint64_t)p & 15, 0);
    delete[] p;
    return check_done();
}
