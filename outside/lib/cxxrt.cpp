// What C++ programs built with the kit's flags need: operator new and delete
// over the allocator, std::nothrow, guarded local statics, pure-virtual calls, and the
// type-information vtables that classes with virtual functions refer to.
#include <liballoc/alloc.h>
#include <sysgate.h>

namespace std {
enum class align_val_t : size_t {};
struct nothrow_t {
    explicit nothrow_t() = default;
};
extern const nothrow_t nothrow;
const nothrow_t nothrow{};
}  // namespace std

namespace {
[[noreturn]] void fatal(const char* msg) {
    __nsys(SYS_OUTPUTSERIAL, msg);
    for (;;) __nsys(SYS_EXIT, 134);
}

void* must(void* p) {
    if (!p) fatal("out of memory in operator new: the program is stopped\n");
    return p;
}

// The compiler takes every block from operator new to be 16-byte aligned,
// whatever its size; the allocator aligns a block for the objects that fit in
// it, so a size rounded up to 16 (and 16 for 0) gets a 16-byte aligned block.
void* alloc16(size_t n) { return malloc(n > (size_t)-16 ? n : n ? (n + 15) & ~(size_t)15 : 16); }

// Over-aligned blocks keep the allocator's pointer just below the block.
void* alloc_aligned(size_t n, size_t align) {
    if (align <= 16) return alloc16(n);
    char* raw = (char*)malloc(n + align + sizeof(void*));
    if (!raw) return nullptr;
    uintptr_t p = ((uintptr_t)raw + sizeof(void*) + align - 1) & ~(uintptr_t)(align - 1);
    ((void**)p)[-1] = raw;
    return (void*)p;
}

void free_aligned(void* p, size_t align) {
    if (!p) return;
    free(align <= 16 ? p : ((void**)p)[-1]);
}
}  // namespace

void* operator new(size_t n) { return must(alloc16(n)); }
void* operator new[](size_t n) { return must(alloc16(n)); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return alloc16(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return alloc16(n); }
void* operator new(size_t n, std::align_val_t a) { return must(alloc_aligned(n, (size_t)a)); }
void* operator new[](size_t n, std::align_val_t a) { return must(alloc_aligned(n, (size_t)a)); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete(void* p, std::align_val_t a) noexcept { free_aligned(p, (size_t)a); }
void operator delete[](void* p, std::align_val_t a) noexcept { free_aligned(p, (size_t)a); }
void operator delete(void* p, size_t, std::align_val_t a) noexcept { free_aligned(p, (size_t)a); }
void operator delete[](void* p, size_t, std::align_val_t a) noexcept { free_aligned(p, (size_t)a); }

extern "C" {
// Local statics. The guard's first byte says "initialised" (the compiler's
// inline test reads it); its second byte is the state of a first use in
// progress. A window program's message processor runs on another thread while
// main runs, so two threads may meet at one guard: the one that finds it free
// marks it busy and initialises; the others wait (a short spin, then 1 ms
// sleeps) until it is done or given up.
enum : uint8_t { GUARD_FREE = 0, GUARD_BUSY = 1 };

static uint8_t* guard_done(uint64_t* guard) { return (uint8_t*)guard; }
static uint8_t* guard_state(uint64_t* guard) { return (uint8_t*)guard + 1; }

int __cxa_guard_acquire(uint64_t* guard) {
    for (unsigned tries = 0;; tries++) {
        if (__atomic_load_n(guard_done(guard), __ATOMIC_ACQUIRE)) return 0;
        uint8_t state = GUARD_FREE;
        if (__atomic_compare_exchange_n(guard_state(guard), &state, GUARD_BUSY, false, __ATOMIC_ACQUIRE,
                                        __ATOMIC_RELAXED)) {
            if (!__atomic_load_n(guard_done(guard), __ATOMIC_ACQUIRE)) return 1;
            __atomic_store_n(guard_state(guard), GUARD_FREE, __ATOMIC_RELEASE);  // done meanwhile
            return 0;
        }
        if (tries < 100) __builtin_ia32_pause();
        else __nsys(SYS_SLEEP, 1);
    }
}

void __cxa_guard_release(uint64_t* guard) {
    __atomic_store_n(guard_done(guard), 1, __ATOMIC_RELEASE);
    __atomic_store_n(guard_state(guard), GUARD_FREE, __ATOMIC_RELEASE);
}

void __cxa_guard_abort(uint64_t* guard) { __atomic_store_n(guard_state(guard), GUARD_FREE, __ATOMIC_RELEASE); }

void __cxa_pure_virtual(void) { fatal("pure virtual function called: the program is stopped\n"); }
void __cxa_deleted_virtual(void) { fatal("deleted virtual function called: the program is stopped\n"); }
}

// Type information of classes points at these vtables. Their entries are
// never called: dynamic_cast (dyncast.cpp) tells the kinds apart by address.
#define TYPEINFO_VTABLE(var, sym) extern "C" __attribute__((used)) const void* const var[8] __asm__(sym) = {}
TYPEINFO_VTABLE(vt_class_type_info, "_ZTVN10__cxxabiv117__class_type_infoE");
TYPEINFO_VTABLE(vt_si_class_type_info, "_ZTVN10__cxxabiv120__si_class_type_infoE");
TYPEINFO_VTABLE(vt_vmi_class_type_info, "_ZTVN10__cxxabiv121__vmi_class_type_infoE");
