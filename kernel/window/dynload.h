// Opening a library with dlopen and filling a table of its functions: the
// window system's libraries are loaded on first use, so that a program that
// never needs them does not pay for loading them.
#pragma once
#include "runner/runner.h"

#include <string>

// Opens libraries by soname and fills their functions; the first failure is
// kept in why and the rest are skipped.
struct DynLoader {
    std::string why;
    const char* soname = nullptr;
    void* lib = nullptr;

    void open(const char* so) {
        if (!why.empty()) return;
        soname = so;
        lib = open_library(so, &why);
    }
    template <class Fn>
    void find(const char* name, Fn* fn) {
        if (!why.empty()) return;
        *fn = reinterpret_cast<Fn>(library_function(lib, name));
        if (!*fn) why = std::string(soname) + " has no " + name;
    }
};

// A table's field for each function: a pointer of the function's own type.
#define DYNLIB_POINTER(name) decltype(&::name) name;
#define DYNLIB_FIND(name) ld.find(#name, &t.name);
