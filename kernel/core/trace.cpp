// --trace: one line per call. Text lines name the call and show its arguments
// as its row says (texts copied from the program through checked reads); raw
// lines give the number, the six arguments and the result in hex.
#include "core/trace.h"

#include "core/dispatch.h"
#include "core/guestmem.h"
#include "core/options.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

struct Line {
    char buf[2048];
    size_t n = 0;
    void add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        if (n >= sizeof buf) return;
        va_list ap;
        va_start(ap, fmt);
        int k = vsnprintf(buf + n, sizeof buf - n, fmt, ap);
        va_end(ap);
        if (k > 0) n = std::min(sizeof buf - 1, n + (size_t)k);
    }
    // Shows the program's text at p (at most 64 bytes); p is not trusted.
    void quoted(const char* p) {
        if (!p) return add("NULL");
        char text[65];
        size_t got = 0;
        while (got < sizeof text) {  // page by page: a text may end just before an unmapped page
            uint64_t at = (uint64_t)p + got;
            size_t want = std::min(sizeof text - got, (size_t)(4096 - (at & 4095)));
            if (guest_read(text + got, (const void*)at, want) != 0) break;
            if (memchr(text + got, 0, want)) {
                got += want;
                break;
            }
            got += want;
        }
        if (got == 0) return add("0x%lx (bad address)", (unsigned long)p);
        add("\"");
        size_t i = 0;
        for (; i < got && i < 64 && text[i]; i++) {
            unsigned char c = (unsigned char)text[i];
            if (c == '\n') add("\\n");
            else if (c == '\t') add("\\t");
            else if (c == '"' || c == '\\') add("\\%c", c);
            else if (c < 32 || c >= 127) add("\\x%02x", c);
            else add("%c", c);
        }
        add(i < got && text[i] ? "\"..." : "\"");
    }
};

void show_arg(Line& l, char how, uint64_t v) {
    switch (how) {
    case 'd': l.add("%ld", (long)v); break;
    case 'u': l.add("%lu", (unsigned long)v); break;
    case 's': l.quoted((const char*)v); break;
    case 'v': {
        if (!v) return l.add("NULL");
        const char* vec[9];
        int n = 0;
        for (; n < 9; n++)
            if (guest_read(&vec[n], (const char* const*)v + n, sizeof vec[n]) != 0 || !vec[n]) break;
        if (n == 0 && guest_read(&vec[0], (const void*)v, sizeof vec[0]) != 0)
            return l.add("0x%lx (bad address)", (unsigned long)v);
        l.add("[");
        for (int i = 0; i < n && i < 8; i++) {
            if (i) l.add(", ");
            l.quoted(vec[i]);
        }
        l.add(n > 8 ? ", ...]" : "]");
        break;
    }
    default: l.add("0x%lx", (unsigned long)v); break;
    }
}

}  // namespace

void trace(uint64_t nr, const uint64_t a[6], const Service* s, bool has_result, int64_t r, bool scripted) {
    if (g_opt.trace_fd < 0) return;
    Line l;
    if (g_opt.trace_raw) {
        l.add("%lx %lx %lx %lx %lx %lx %lx = ", (unsigned long)nr, (unsigned long)a[0], (unsigned long)a[1],
              (unsigned long)a[2], (unsigned long)a[3], (unsigned long)a[4], (unsigned long)a[5]);
        if (has_result) l.add("%lx\n", (unsigned long)r);
        else l.add("?\n");
    } else {
        l.add("[%d] %lu %s(", (int)getpid(), (unsigned long)nr, s ? s->name : "unknown");
        const char* how = s ? s->args : "xxxxxx";
        bool first = true;
        for (int i = 0; i < 6 && how[i]; i++) {
            if (how[i] == '-') continue;
            if (!first) l.add(", ");
            first = false;
            show_arg(l, how[i], a[i]);
        }
        l.add(")");
        if (!has_result) l.add(" = ?\n");
        else if (nr < 1000 && r < 0 && r >= -4095) l.add(" = %ld (%s)%s\n", (long)r, strerrorname_np((int)-r) ?: "?", scripted ? " [scripted]" : "");
        else l.add(" = %ld (0x%lx)%s\n", (long)r, (unsigned long)r, scripted ? " [scripted]" : "");
    }
    (void)!write(g_opt.trace_fd, l.buf, l.n);
}

void trace_noreturn(uint64_t nr, const uint64_t a[6]) {
    trace(nr, a, find_service(nr), false, 0, false);
}

