#include "host/message.h"

#include "host/output.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void vsay(const char* fmt, va_list ap) {
    va_list again;
    va_copy(again, ap);
    int n = vsnprintf(nullptr, 0, fmt, again);
    va_end(again);
    std::string line = "norvane-run: ";
    size_t at = line.size();
    line.resize(at + (n > 0 ? (size_t)n : 0) + 1);
    vsnprintf(&line[at], line.size() - at, fmt, ap);
    line.back() = '\n';
    (void)!write_waiting(2, line.data(), line.size());
}

}  // namespace

void say(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vsay(fmt, ap);
    va_end(ap);
}

void die(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vsay(fmt, ap);
    va_end(ap);
    exit(1);
}
