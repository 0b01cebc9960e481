// C++17 in the standard environment: containers, strings, smart pointers,
// algorithms, optional, lambdas, dynamic_cast and nothrow new. The output is
// compared with the same source built natively.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// Exercises C++17 library and language features and prints each result with printf, so the output
// can be compared line by line with a native build. Shape is an abstract base that Square and
// Circle implement. Both derives from Square and from the unrelated polymorphic Named, so a Shape
// pointer to a Both can be cross cast to Named. main runs its sections in a fixed order, each
// printing one or more lines: sorting, structured bindings, shapes held by unique_ptr,
// string_view, transform, optional, std::function, nothrow new and pair.
struct Shape {
    virtual ~Shape() = default;
    virtual double area() const = 0;
    virtual std::string name() const = 0;
};
struct Square : Shape {
    double side;
    explicit Square(double s) : side(s) {}
    double area() const override { return side * side; }
    std::string name() const override { return "square"; }
};
struct Circle : Shape {
    double r;
    explicit Circle(double radius) : r(radius) {}
    // The constant 3.0 keeps the result exact: radius 2 gives 12, the Square of side 3 gives 9 and
    // Both's side 2 gives 4, so the printed total is 25.0.
    double area() const override { return 3.0 * r * r; }
    std::string name() const override { return "circle"; }
};
struct Named {
    virtual ~Named() = default;
    std::string label = "named";
};
struct Both : Square, Named {
    // Both's area comes from Square with side 2, and its Named part keeps the label "named" that
    // the cross cast in main prints.
    Both() : Square(2) {}
};

// c - '0' relies on the digits being contiguous in the character set, which C++ guarantees.
static std::optional<int> parse_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return std::nullopt;
}

// On an empty vector both iterators would equal end and could not be dereferenced, so the vector
// passed must be non-empty.
static std::tuple<int, int> min_max(const std::vector<int>& v) {
    auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return {*lo, *hi};
}

int main() {
    std::vector<int> v;
    // x * 3 % 11 turns 5, 3, 9, 1, 7, 2 into 4, 9, 5, 3, 10, 6, so the sorted line reads
    // "3,4,5,6,9,10," with a trailing comma.
    for (int x : {5, 3, 9, 1, 7, 2}) v.push_back(x * 3 % 11);
    std::sort(v.begin(), v.end());
    std::string joined;
    for (int x : v) joined += std::to_string(x) + ",";
    std::printf("sorted: %s\n", joined.c_str());

    std::sort(v.begin(), v.end(), [](int a, int b) { return a > b; });
    std::printf("descending first: %d, size %zu\n", v.front(), v.size());
    // min_max does not depend on order, so it still gives 3 and 10 after the descending sort.
    auto [lo, hi] = min_max(v);
    std::printf("min %d max %d\n", lo, hi);

    std::vector<std::unique_ptr<Shape>> shapes;
    shapes.push_back(std::make_unique<Square>(3));
    shapes.push_back(std::make_unique<Circle>(2));
    shapes.push_back(std::make_unique<Both>());
    double total = 0;
    for (const auto& s : shapes) total += s->area();
    std::printf("shapes: %zu, total area %.1f\n", shapes.size(), total);
    int squares = 0, named = 0;
    for (const auto& s : shapes) {
        // Square and Both pass the Square test and only Both passes the Named test, so the counts
        // print as 2 and 1.
        if (dynamic_cast<Square*>(s.get())) squares++;
        if (Named* n = dynamic_cast<Named*>(s.get())) named++, std::printf("cross cast: %s\n", n->label.c_str());
    }
    std::printf("squares %d, named %d, circle is square: %d\n", squares, named,
                dynamic_cast<const Square*>(shapes[1].get()) != nullptr);

    std::string text = "Norvane standard environment";
    std::string_view view(text);
    // The view is not NUL-terminated at 7, so %.*s takes the length from substr and the characters
    // from data; "standard" starts at index 8.
    std::printf("first word: %.*s, find 'standard' at %zu\n", (int)view.substr(0, 7).size(), view.data(),
                view.find("standard"));
    std::string upper = text;
    // Subtracting 32 maps ASCII lowercase to uppercase; spaces and capitals pass through.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
    std::printf("%s\n", upper.c_str());

    int digits = 0;
    for (char c : std::string("a1b22c333")) {
        // Only the digits yield a value: 1 + 2 + 2 + 3 + 3 + 3 = 14.
        if (auto d = parse_digit(c)) digits += *d;
    }
    std::printf("digit sum %d\n", digits);

    std::array<int, 4> arr{{4, 8, 15, 16}};
    std::function<int(int)> twice = [](int x) { return 2 * x; };
    int acc = 0;
    // 4 + 8 + 15 + 16 = 43, so the doubled sum is 86.
    for (int x : arr) acc += twice(x);
    std::printf("array doubled sum %d, int max %d\n", acc, std::numeric_limits<int>::max());

    // The trailing () value-initialises every element, so big[15] is 0; on failure nothrow new
    // yields null instead of throwing, and the print guards against that.
    int* big = new (std::nothrow) int[16]();
    std::printf("nothrow new: %s, zeroed %d\n", big ? "ok" : "null", big ? big[15] : -1);
    delete[] big;
    static_assert(std::is_same_v<std::decay_t<const int&>, int>, "type traits");
    std::pair<std::string, int> p = std::make_pair(std::string("pair"), 42);
    // sizeof prints 8.
    std::printf("%s %d %zu\n", p.first.c_str(), p.second, sizeof(std::uint64_t));
    return 0;
}
