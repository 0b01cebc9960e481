// dynamic_cast between classes: __dynamic_cast walks the type information
// the compiler emits (single, multiple and virtual bases) from the most
// derived object. A downcast finds the target that holds the source object;
// otherwise a cross cast succeeds when the whole object has exactly one
// public target. Results that only a non-public base path reaches are null.
#include <stddef.h>
#include <stdint.h>

namespace {

// The records the compiler lays out for class type information.
struct TypeInfo {
    const void* vtable;
    const char* name;
};
struct SiTypeInfo {
    TypeInfo info;
    const TypeInfo* base;
};
struct BaseInfo {
    const TypeInfo* type;
    long offset_flags;  // offset << 8; bit 0: virtual, bit 1: public
};
struct VmiTypeInfo {
    TypeInfo info;
    unsigned flags, base_count;
    BaseInfo bases[1];
};
static_assert(sizeof(TypeInfo) == 16, "type_info is a vtable and a name");
static_assert(offsetof(SiTypeInfo, base) == 16, "the single base follows the name");
static_assert(offsetof(VmiTypeInfo, bases) == 24, "base records follow flags and count");

constexpr long VIRTUAL_BASE = 1, PUBLIC_BASE = 2;

extern "C" const void* const si_vtable[] __asm__("_ZTVN10__cxxabiv120__si_class_type_infoE");
extern "C" const void* const vmi_vtable[] __asm__("_ZTVN10__cxxabiv121__vmi_class_type_infoE");

bool same_type(const TypeInfo* a, const TypeInfo* b) {
    if (a == b) return true;
    const char *x = a->name, *y = b->name;
    while (*x && *x == *y) x++, y++;
    return *x == *y;
}

// What one walk collects: targets of type want (address and whether every
// step to it is public) and whether the address at is a public subobject
// of type at_type below each target.
struct Search {
    const TypeInfo* want;
    const TypeInfo* at_type;
    const char* at;
    const char* found[8];
    bool found_public[8];
    int count;
    const char* downcast;  // a target holding `at` through public bases
};

bool holds(const TypeInfo* type, const char* obj, const TypeInfo* sub, const char* sub_addr);

template <class Fn>
void each_base(const TypeInfo* type, const char* obj, Fn fn) {
    if (type->vtable == si_vtable + 2) {
        fn(((const SiTypeInfo*)type)->base, obj, true);
    } else if (type->vtable == vmi_vtable + 2) {
        const VmiTypeInfo* v = (const VmiTypeInfo*)type;
        for (unsigned i = 0; i < v->base_count; i++) {
            long of = v->bases[i].offset_flags, off = of >> 8;
            if (of & VIRTUAL_BASE) off = *(const long*)(*(const char* const*)obj + off);
            fn(v->bases[i].type, obj + off, (of & PUBLIC_BASE) != 0);
        }
    }
}

// True when obj, of type type, has a public subobject of type sub at sub_addr.
bool holds(const TypeInfo* type, const char* obj, const TypeInfo* sub, const char* sub_addr) {
    if (obj == sub_addr && same_type(type, sub)) return true;
    bool found = false;
    each_base(type, obj, [&](const TypeInfo* b, const char* addr, bool pub) {
        if (!found && pub) found = holds(b, addr, sub, sub_addr);
    });
    return found;
}

void walk(Search* s, const TypeInfo* type, const char* obj, bool pub) {
    if (same_type(type, s->want)) {
        bool seen = false;
        for (int i = 0; i < s->count; i++) seen |= s->found[i] == obj;
        if (!seen && s->count < 8) {
            s->found_public[s->count] = pub;
            s->found[s->count++] = obj;
        }
        if (pub && !s->downcast && holds(type, obj, s->at_type, s->at)) s->downcast = obj;
    }
    each_base(type, obj, [&](const TypeInfo* b, const char* addr, bool p) { walk(s, b, addr, pub && p); });
}

}  // namespace

extern "C" void* __dynamic_cast(const void* src, const TypeInfo* src_type, const TypeInfo* dst_type, ptrdiff_t) {
    if (!src) return nullptr;
    const long* vtable = *(const long* const*)src;
    const char* whole = (const char*)src + vtable[-2];
    const TypeInfo* whole_type = (const TypeInfo*)vtable[-1];
    Search s = {dst_type, src_type, (const char*)src, {}, {}, 0, nullptr};
    walk(&s, whole_type, whole, true);
    if (s.downcast) return (void*)s.downcast;
    if (!holds(whole_type, whole, src_type, (const char*)src)) return nullptr;
    const char* target = nullptr;
    int publics = 0;
    for (int i = 0; i < s.count; i++)
        if (s.found_public[i]) publics++, target = s.found[i];
    return publics == 1 ? (void*)target : nullptr;
}
