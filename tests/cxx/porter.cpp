// What ported C++ commonly uses of the standard library, printed so that the
// same source built natively against libc++ gives the same output: hash
// containers, clocks, random_device, exceptions, typeid and std::any,
// error_code messages, streams and files, std::filesystem, to_chars and
// from_chars, std::format, regex, pmr, call_once, thread_local and __int128.
#include <algorithm>
#include <any>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <format>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory_resource>
#include <mutex>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

// Carries a line number beside the message; exceptions_and_types recovers it through dynamic_cast
// from a std::exception reference.
struct ParseError : std::runtime_error {
    int line;
    ParseError(const std::string& what, int line) : std::runtime_error(what), line(line) {}
};

struct Noisy {
    const char* name;
    explicit Noisy(const char* n) : name(n) {}
    // Printing in the destructor makes the unwinding order visible in the output.
    ~Noisy() { std::cout << "  unwound " << name << "\n"; }
};

// Depth 0 builds the "outer" guard and recurses. Depth 1 builds "inner" and throws, so "unwound
// inner" and then "unwound outer" print before the catch handler runs.
static void parse(int depth) {
    Noisy guard(depth == 0 ? "outer" : "inner");
    if (depth == 1) throw ParseError("bad token", 42);
    parse(depth + 1);
}

// Streams cannot print __int128, so this builds decimal digits from the lowest one up, prepending
// each one. The do-while makes zero give "0".
static std::string to_text(unsigned __int128 v) {
    std::string s;
    do {
        s.insert(s.begin(), char('0' + int(v % 10)));
        v /= 10;
    } while (v);
    return s;
}

static void hash_containers() {
    std::unordered_map<std::string, int> counts;
    std::istringstream words("the quick fox and the lazy dog and the cat");
    for (std::string w; words >> w;) counts[w]++;
    // The hash map's iteration order depends on the library, so the pairs are copied and sorted to
    // keep the output the same across builds.
    std::vector<std::pair<std::string, int>> sorted(counts.begin(), counts.end());
    std::sort(sorted.begin(), sorted.end());
    std::cout << "words:";
    for (auto& [w, n] : sorted) std::cout << ' ' << w << '=' << n;
    std::unordered_set<int> odd;
    // Stores the odd numbers 1 to 1999, which is 1000 values, so the line prints 1000, then 1 for
    // 999 and 0 for 1000.
    for (int i = 0; i < 1000; i++) odd.insert(i * 2 + 1);
    std::cout << "\nset: " << odd.size() << " has 999: " << odd.count(999) << " has 1000: " << odd.count(1000)
              << "\n";
}

static void clocks_and_random() {
    using namespace std::chrono;
    auto now = system_clock::now();
    // Only a comparison of the year is printed, so the output does not change with the date.
    auto year = year_month_day(floor<days>(now)).year();
    auto t0 = steady_clock::now();
    // Being volatile keeps the busy loop from being removed between the two clock reads.
    volatile unsigned spin = 0;
    for (int i = 0; i < 100000; i++) spin += i;
    auto t1 = steady_clock::now();
    std::cout << "clocks: year after 2024 " << (year > std::chrono::year(2024))
              << ", steady not back " << (t1 >= t0) << ", " << std::format("{}", milliseconds(1500)) << "\n";
    std::random_device rd;
    unsigned a = rd(), b = rd(), c = rd();
    // The draws differ from run to run, so only whether they are all equal is printed.
    std::cout << "random_device: three draws not all equal " << !(a == b && b == c) << "\n";
    // The standard fixes the engine's output for a given seed, but the dice mapping of the
    // distribution belongs to the library, so matching output relies on both builds using libc++.
    std::mt19937 gen(12345);
    std::uniform_int_distribution<int> dice(1, 6);
    std::cout << "mt19937:";
    for (int i = 0; i < 5; i++) std::cout << ' ' << dice(gen);
    std::cout << "\n";
}

static void exceptions_and_types() {
    try {
        parse(0);
    } catch (const std::exception& e) {
        // The cast yields null for any other exception type, and -1 is printed then.
        auto* pe = dynamic_cast<const ParseError*>(&e);
        std::cout << "caught: " << e.what() << " line " << (pe ? pe->line : -1) << "\n";
    }
    try {
        // The at() call checks the index, so 7 on a size-3 vector throws.
        std::vector<int> v(3);
        (void)v.at(7);
    } catch (const std::out_of_range& e) {
        std::cout << "out_of_range caught\n";
    }
    try {
        throw 7;
    } catch (int n) {
        std::cout << "int caught: " << n << "\n";
    }
    std::any box = std::string("boxed");
    std::cout << "any: " << std::any_cast<std::string>(box) << ", holds string "
              << (box.type() == typeid(std::string)) << ", typeid(int) " << typeid(int).name() << "\n";
    try {
        (void)std::any_cast<int>(box);
    } catch (const std::bad_any_cast& e) {
        std::cout << "bad_any_cast caught\n";
    }
    std::error_code ec(ENOENT, std::generic_category());
    std::cout << "error_code: " << ec.message() << " (" << ec.category().name() << ")\n";
    try {
        // what() combines the "opening" text with the message of the error code.
        throw std::system_error(std::make_error_code(std::errc::permission_denied), "opening");
    } catch (const std::system_error& e) {
        std::cout << "system_error: " << e.what() << "\n";
    }
}

static void streams_and_files() {
    std::stringstream ss("12 3.5 word");
    int i;
    double d;
    std::string w;
    ss >> i >> d >> w;
    // Prints "13 7.00 word". defaultfloat undoes fixed, but the precision of 2 stays on std::cout
    // for later doubles.
    std::cout << "stringstream: " << i + 1 << ' ' << std::fixed << std::setprecision(2) << d * 2 << ' ' << w
              << std::defaultfloat << "\n";
    {
        // The inner scope closes the ofstream, so the file is flushed before it is read back.
        std::ofstream out("notes.txt");
        out << "first line\nsecond line\n" << 3.25 << "\n";
    }
    std::ifstream in("notes.txt");
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) std::cout << "  read: " << line << "\n", lines++;
    std::cout << "fstream: " << lines << " lines\n";
    std::ifstream missing("no-such-file.txt");
    // By default a failed open only sets state, so this prints 0 rather than throwing.
    std::cout << "missing file opens: " << missing.is_open() << "\n";

    fs::create_directory("listing");
    // Each file holds its own name, so every size printed is 5.
    for (const char* name : {"b.txt", "a.txt", "c.dat"}) std::ofstream(fs::path("listing") / name) << name;
    fs::create_directory("listing/sub");
    std::vector<std::string> names;
    // directory_iterator yields entries in no fixed order, hence the sort below. The subfolder
    // gets "/" and files get their size.
    for (const auto& entry : fs::directory_iterator("listing"))
        names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : "") +
                        (entry.is_regular_file() ? "(" + std::to_string(entry.file_size()) + ")" : ""));
    std::sort(names.begin(), names.end());
    std::cout << "filesystem:";
    for (auto& n : names) std::cout << ' ' << n;
    std::error_code fec;
    // The error_code overload reports the failure instead of throwing.
    fs::directory_iterator nothing("no-such-folder", fec);
    std::cout << "\nmissing folder: " << fec.message() << "\n";
    // The stem of c.tar.gz is "c.tar", and "x/y/../z" normalizes to "x/z". Streaming a path quotes
    // it.
    std::cout << "path: " << fs::path("/a/b/c.tar.gz").stem() << ' ' << fs::path("x/y/../z").lexically_normal()
              << "\n";
}

static void numbers_and_text() {
    char buf[64];
    std::cout << "to_chars:";
    for (double v : {0.1, 1e300, 3.141592653589793, -2.5e-7, 1.0 / 3}) {
        // With no format, to_chars writes the shortest text that reads back exactly; for example,
        // 0.1 gives "0.1".
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        std::cout << ' ' << std::string(buf, r.ptr);
    }
    // libc++ 19 reads integers with from_chars (doubles: strtod).
    long long parsed = 0;
    const char* text = "-9007199254740993xyz";
    // Parsing stops at 'x', so fr.ptr points at "xyz". The value is 2^53 + 1 negated, which a
    // double cannot hold exactly.
    auto fr = std::from_chars(text, text + 20, parsed);
    std::cout << "\nfrom_chars: " << parsed << " rest " << fr.ptr << ", strtod " << std::strtod("2.5e-3", nullptr) * 1000
              << "\n";
    // 255 with # prints 0xff. 0.1 + 0.2 prints in its shortest exact form, 0.30000000000000004.
    std::cout << std::format("format: [{:>8.3f}] [{:#x}] [{:^7}] [{:e}] [{}]\n", 3.14159, 255, "mid", 1e-10, 0.1 + 0.2);
    std::regex mail(R"((\w+)@(\w+)\.org)");
    std::smatch m;
    std::string s = "write to alice@example.org today";
    // Group 1 is the part before '@'. Group 2 is the word before ".org".
    if (std::regex_search(s, m, mail)) std::cout << "regex: user " << m[1] << " host " << m[2] << "\n";
    unsigned __int128 big = (unsigned __int128)1 << 100;
    // Negating the unsigned 2^100 after the cast to signed gives a negative dividend, so the
    // signed quotient is negative.
    __int128 neg = -(__int128)big / 7;
    std::cout << "int128: " << to_text(big) << " / 12345 = " << to_text(big / 12345) << " rem "
              << to_text(big % 12345) << ", negative quotient " << (neg < 0) << "\n";
}

static void memory_and_once() {
    std::pmr::monotonic_buffer_resource pool(std::pmr::get_default_resource());
    // The pmr vector passes its pool to the pmr::string elements it constructs, so the strings
    // allocate from the pool too.
    std::pmr::vector<std::pmr::string> v(&pool);
    for (int i = 0; i < 4; i++) v.emplace_back(std::string(20, char('a' + i)));
    // Prints "4 ddd", since the fourth string is 20 'd' characters.
    std::cout << "pmr: " << v.size() << ' ' << v[3].substr(0, 3) << "\n";
    static std::once_flag once;
    int calls = 0;
    // The lambda runs only on the first of the three calls, so calls ends at 1.
    for (int i = 0; i < 3; i++) std::call_once(once, [&] { calls++; });
    thread_local std::string tl = "thread-local";
    std::cout << "call_once: " << calls << ", " << tl << "\n";
}

int main() {
    std::cout << "porter: hello\n";
    hash_containers();
    clocks_and_random();
    exceptions_and_types();
    streams_and_files();
    numbers_and_text();
    memory_and_once();
    std::cout << "porter: done" << std::endl;
    return 0;
}
