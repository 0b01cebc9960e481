// The shape of a kernel service and of a family's table of them. Each family
// file (console, files, process, windows, posix) defines one table; the
// dispatcher and the tracer both read the rows.
#pragma once
#include <cstddef>
#include <cstdint>

// A service takes the six raw arguments and returns the raw 64-bit result.
// Linux-numbered services return -errno on failure.
using ServiceFn = int64_t (*)(const uint64_t a[6]);

struct Service {
    uint64_t nr;
    const char* name;
    ServiceFn fn;
    // How the tracer shows each of the six arguments, one letter each:
    // x hex, d signed decimal, u unsigned decimal, s string, v string vector,
    // - unused (not shown).
    const char* args;
};

struct ServiceFamily {
    const char* name;
    const Service* rows;
    size_t count;
};

#define SERVICE_FAMILY(var, label, rows) \
    extern const ServiceFamily var;      \
    const ServiceFamily var = {label, rows, sizeof(rows) / sizeof((rows)[0])}

extern const ServiceFamily console_family, files_family, process_family,
    windows_family, posix_family;
