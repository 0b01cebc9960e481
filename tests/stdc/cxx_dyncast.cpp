// dynamic_cast and nothrow new in programs of the runtime's drivers: a table
// of casts over single, multiple, virtual, ambiguous and private bases.
#include <stddef.h>
#include "../common/check.h"

namespace std {
// Declares by hand the standard nothrow_t type, the nothrow object and the nothrow array operator
// new, then builds class hierarchies whose casts have known answers: Both has two polymorphic
// bases, Diamond shares a virtual base, Twice holds two Base subobjects, and Hidden has a private
// base. main makes one object of each kind, records each cast with check_true, and returns what
// check_done reports.
struct nothrow_t {
    explicit nothrow_t() = default;
};
extern const nothrow_t nothrow;
}  // namespace std
void* operator new[](size_t n, const std::nothrow_t&) noexcept;

struct Base {
    virtual ~Base() {}
    int b = 1;
};
struct Left : Base {
    int l = 2;
};
struct Right {
    virtual ~Right() {}
    int r = 3;
};
struct Both : Left, Right {
    int both = 4;
};
struct Other : Base {};
struct VBase {
    virtual ~VBase() {}
    int v = 5;
};
struct VLeft : virtual VBase {};
struct VRight : virtual VBase {};
struct Diamond : VLeft, VRight {
    int d = 6;
};
struct Twice : Left, Other {};  // two Base subobjects: Base is ambiguous
// Adding Right gives a starting point from which Base is reachable through both Left and Other, so
// a cast to Base has no single answer.
struct TwiceRight : Twice, Right {};
// right() may convert to the private base because it is inside the class; a runtime cast from that
// Right pointer to Base must fail, since the source is not a public base of the whole object.
struct Hidden : private Right, Base {
    Right* right() { return this; }
};

int main(int, char**, char**) {
    Both both;
    Base* base = &both;
    Right* right = &both;
    Diamond diamond;
    VBase* vbase = &diamond;
    Twice twice;
    Left* left_of_twice = &twice;
    Hidden hidden;
    Other other;
    TwiceRight twice_right;

    check_true("downcast to the whole object", dynamic_cast<Both*>(base) == &both);
    check_true("downcast from the second base", dynamic_cast<Both*>(right) == &both);
    // The expected pointer comes from the implicit conversion of &both, which lies at a different
    // address inside Both than the Base subobject the cast starts from.
    check_true("cross cast to the second base", dynamic_cast<Right*>(base) == right);
    check_true("cross cast back", dynamic_cast<Left*>(right) == static_cast<Left*>(&both));
    check_true("wrong type gives null", dynamic_cast<Other*>(base) == nullptr);
    check_true("null stays null", dynamic_cast<Both*>((Base*)nullptr) == nullptr);
    check_true("through a virtual base", dynamic_cast<Diamond*>(vbase) == &diamond);
    // The inner cast goes down through the virtual base to VLeft, and the outer one then crosses
    // to the sibling VRight within the same Diamond.
    check_true("virtual base to a sibling", dynamic_cast<VRight*>(dynamic_cast<VLeft*>(vbase)) ==
                                                static_cast<VRight*>(&diamond));
    check_true("ambiguous target gives null", dynamic_cast<Base*>(static_cast<Right*>(&twice_right)) == nullptr);
    // Base being ambiguous in Twice does not matter here, because the cast starts from Left, which
    // has one path to Twice.
    check_true("downcast with two bases of one type", dynamic_cast<Twice*>(left_of_twice) == &twice);
    check_true("private base gives null", dynamic_cast<Base*>(hidden.right()) == nullptr);
    check_true("plain object", dynamic_cast<Other*>(static_cast<Base*>(&other)) == &other);
    // The result must point at the start of the whole Both, not at the Right part, for the member
    // read to give 4.
    check_true("reference read through the cast", dynamic_cast<Both*>(right)->both == 4);

    // The nothrow array form gives null rather than throwing on failure, and delete[] is its
    // matching release.
    int* block = new (std::nothrow) int[8];
    check_true("nothrow new", block != nullptr);
    delete[] block;
    return check_done();
}
