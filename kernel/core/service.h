// The shape of a kernel service and of a family's table of them. Each family
// file (console, files, process, posix, windows) defines one table of rows;
// the dispatcher and the tracer both read the rows.
//
// A service is written as a plain function over typed parameters, and its row
// is one SERVICE(nr, name, fn). From fn's parameter types the row gets the
// unpacking of the six raw arguments, the check of program descriptors (Fd)
// and the trace format of each argument; from its return type, how the
// result reads (an errno, an address, a window code or a plain value).
#pragma once
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "host/root.h"

// --- results -------------------------------------------------------------

enum class ResultKind : uint8_t {
    Errno,    // a count or 0, or -errno on failure
    Address,  // an address, or -errno on failure
    WinCode,  // NAPI_WIN_OK or a negative NAPI_WIN_ code
    Value,    // a plain value: no failure code
};

template <ResultKind K>
struct Result {
    static constexpr ResultKind kind = K;
    int64_t v;
    constexpr Result(int64_t x) : v(x) {}
};
using Errno = Result<ResultKind::Errno>;
using Address = Result<ResultKind::Address>;
using WinCode = Result<ResultKind::WinCode>;
using Value = Result<ResultKind::Value>;

// --- arguments -----------------------------------------------------------
// The tracer's letter for each: x hex, d signed decimal, u unsigned decimal,
// s the program's text, v the program's text vector, o open flags, M a file
// mode, i an ioctl request, p protections, m mapping flags, g a signal, - unused.

// A descriptor the program owns; any other number is refused with EBADF
// before the service runs.
struct Fd {
    int n;
};
// A number shown in hex: flags, modes, colours, addresses given to the host.
struct Bits {
    uint64_t v;
};
// Numbers the trace shows by name, as the call reads them: open flags
// (O_WRONLY|O_CREAT), a file mode (octal), an ioctl request (TCGETS), memory
// protections (PROT_READ|PROT_WRITE), mapping flags (MAP_PRIVATE) and a signal
// number (SIGABRT).
struct OpenFlags {
    uint64_t v;
};
struct Mode {
    uint64_t v;
};
struct IoctlReq {
    uint64_t v;
};
struct Prot {
    uint64_t v;
};
struct MapFlags {
    uint64_t v;
};
struct Signal {
    uint64_t v;
};

// The program's zero-terminated text (not yet copied: copy it with guest_text).
struct GuestStr {
    const char* p;
};
// The program's null-terminated vector of texts.
struct GuestStrv {
    const char* const* p;
};
// A record or buffer of the program (not trusted: use guest_read/guest_write).
template <class T>
struct GuestPtr {
    T* p;
    explicit operator bool() const { return p != nullptr; }
};

template <class T, class = void>
struct Arg;
template <class T>
struct Arg<T, std::enable_if_t<std::is_integral_v<T>>> {
    static constexpr char letter = std::is_signed_v<T> ? 'd' : 'u';
    static T from(uint64_t v) { return (T)v; }
};
template <>
struct Arg<Fd> {
    static constexpr char letter = 'd';
    static Fd from(uint64_t v) { return {(int)v}; }
    static int64_t check(uint64_t v) { return guest_fd_ok((int)v) ? 0 : -EBADF; }
};
template <>
struct Arg<Bits> {
    static constexpr char letter = 'x';
    static Bits from(uint64_t v) { return {v}; }
};
// The named numbers: the value as given, a letter of their own.
template <char L>
struct NamedArg {
    static constexpr char letter = L;
};
template <>
struct Arg<OpenFlags> : NamedArg<'o'> {
    static OpenFlags from(uint64_t v) { return {v}; }
};
template <>
struct Arg<Mode> : NamedArg<'M'> {
    static Mode from(uint64_t v) { return {v}; }
};
template <>
struct Arg<IoctlReq> : NamedArg<'i'> {
    static IoctlReq from(uint64_t v) { return {v}; }
};
template <>
struct Arg<Prot> : NamedArg<'p'> {
    static Prot from(uint64_t v) { return {v}; }
};
template <>
struct Arg<MapFlags> : NamedArg<'m'> {
    static MapFlags from(uint64_t v) { return {v}; }
};
template <>
struct Arg<Signal> : NamedArg<'g'> {
    static Signal from(uint64_t v) { return {v}; }
};
template <>
struct Arg<GuestStr> {
    static constexpr char letter = 's';
    static GuestStr from(uint64_t v) { return {(const char*)v}; }
};
template <>
struct Arg<GuestStrv> {
    static constexpr char letter = 'v';
    static GuestStrv from(uint64_t v) { return {(const char* const*)v}; }
};
template <class T>
struct Arg<GuestPtr<T>> {
    static constexpr char letter = 'x';
    static GuestPtr<T> from(uint64_t v) { return {(T*)v}; }
};

template <class T, class = void>
struct HasCheck : std::false_type {};
template <class T>
struct HasCheck<T, std::void_t<decltype(Arg<T>::check(0))>> : std::true_type {};

// The check of one argument: 0, or the error the call gets.
template <class T>
int64_t check_arg(uint64_t v) {
    if constexpr (HasCheck<T>::value) return Arg<T>::check(v);
    else return 0;
}

// --- the row -------------------------------------------------------------

// Takes the six raw arguments and returns the raw 64-bit result.
using ServiceFn = int64_t (*)(const uint64_t a[6]);

struct Service {
    uint64_t nr;
    const char* name;
    ServiceFn fn;
    const char* args;   // the tracer's letter for each of the six arguments
    ResultKind result;  // how the tracer shows the result
};

struct Letters {
    char text[7];
};

template <void (*Begin)(), void (*End)(), auto F>
struct ServiceOf;
template <void (*Begin)(), void (*End)(), class R, class... P, R (*F)(P...)>
struct ServiceOf<Begin, End, F> {
    static_assert(sizeof...(P) <= 6, "a call has at most six arguments");
    static constexpr Letters letters() {
        Letters l{{'-', '-', '-', '-', '-', '-', 0}};
        char each[] = {Arg<P>::letter..., 0};
        for (size_t i = 0; i < sizeof...(P); i++) l.text[i] = each[i];
        return l;
    }
    static constexpr Letters args = letters();
    static constexpr ResultKind result = R::kind;

    template <size_t... I>
    static int64_t call(const uint64_t a[6], std::index_sequence<I...>) {
        int64_t e = 0;
        ((e = e ? e : check_arg<P>(a[I])), ...);  // in argument order
        if (e) return e;
        return F(Arg<P>::from(a[I])...).v;
    }
    // Memory running out in a service answers the call (ENOMEM, or 0 for a
    // plain value) instead of ending the run; the window family answers its
    // own code first (windows.cpp).
    static int64_t run(const uint64_t a[6]) {
        Begin();
        int64_t r;
        try {
            r = call(a, std::index_sequence_for<P...>{});
        } catch (const std::bad_alloc&) {
            r = result == ResultKind::Errno || result == ResultKind::Address ? -ENOMEM : 0;
        }
        End();
        return r;
    }
};

inline void no_step() {}

// One row: call nr, its name, its typed service.
#define SERVICE(nr, name, fn) SERVICE_AROUND(no_step, no_step, nr, name, fn)
// As SERVICE, with begin() run before the service and end() after it (the
// window family notes each call).
#define SERVICE_AROUND(begin, end, nr, name, fn)                                         \
    Service {                                                                            \
        nr, name, &ServiceOf<begin, end, fn>::run, ServiceOf<begin, end, fn>::args.text, \
            ServiceOf<begin, end, fn>::result                                            \
    }

struct ServiceFamily {
    const char* name;
    const Service* rows;
    size_t count;
};

#define SERVICE_FAMILY(var, label, rows) \
    extern const ServiceFamily var;      \
    const ServiceFamily var = {label, rows, sizeof(rows) / sizeof((rows)[0])}

extern const ServiceFamily console_family, files_family, process_family, windows_family, posix_family;
