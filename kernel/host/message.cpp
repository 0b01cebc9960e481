// Messages of norvane-run to the user.
#include "host/message.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void die(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    fputs("norvane-run: ", stderr);
    vfprintf(stderr, fmt, ap);
    fputc('\n', stderr);
    va_end(ap);
    exit(1);
}
