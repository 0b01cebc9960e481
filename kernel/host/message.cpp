#include "host/message.h"

#include "host/output.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Formatted on the stack, cut at 8 KiB: a message must not need memory that
// a program may have used up.
void vsay(const char* fmt, va_list ap) {
    char line[8192];
    static const char who[] = "norvane-run: ";
    memcpy(line, who, sizeof who - 1);
    size_t at = sizeof who - 1, room = sizeof line - at - 1;  // one byte for the newline
    int n = vsnprintf(line + at, room, fmt, ap);
    at += n < 0 ? 0 : (size_t)n < room ? (size_t)n : room - 1;
    line[at++] = '\n';
    (void)!write_waiting(2, line, at);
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
