// --trace: one record per call. Text lines name the call and show its
// arguments as its row says (texts copied from the program through checked
// reads) and its result as its kind reads; raw lines give the number, the six
// arguments and the result in hex; json writes trace events (one complete
// event per call) that trace viewers such as Perfetto open.
#include "core/trace.h"

#include "core/dispatch.h"
#include "core/guestmem.h"
#include "core/options.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <wincalls.h>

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

// What the result means, by the call's result kind: an errno name, a window
// code's name, or null (the number alone says it).
const char* result_name(ResultKind kind, int64_t r) {
    switch (kind) {
    case ResultKind::Errno:
    case ResultKind::Address: return r < 0 && r >= -4095 ? strerrorname_np((int)-r) ?: "?" : nullptr;
    case ResultKind::WinCode:
        switch (r) {
        case NAPI_WIN_BAD_HANDLE: return "NAPI_WIN_BAD_HANDLE";
        case NAPI_WIN_BAD_ARGUMENT: return "NAPI_WIN_BAD_ARGUMENT";
        case NAPI_WIN_NO_FILE: return "NAPI_WIN_NO_FILE";
        case NAPI_WIN_BAD_FORMAT: return "NAPI_WIN_BAD_FORMAT";
        case NAPI_WIN_NO_MEMORY: return "NAPI_WIN_NO_MEMORY";
        default: return nullptr;
        }
    case ResultKind::Value: return nullptr;
    }
    return nullptr;
}

// An unknown call is answered -ENOSYS: its result reads as an errno.
ResultKind kind_of(const Service* s) { return s ? s->result : ResultKind::Errno; }

// The arguments as the text line shows them, without the parentheses.
void show_args(Line& l, const Service* s, const uint64_t a[6]) {
    const char* how = s ? s->args : "xxxxxx";
    bool first = true;
    for (int i = 0; i < 6 && how[i]; i++) {
        if (how[i] == '-') continue;
        if (!first) l.add(", ");
        first = false;
        show_arg(l, how[i], a[i]);
    }
}

void raw_line(Line& l, uint64_t nr, const uint64_t a[6], const TraceResult& res) {
    l.add("%lx %lx %lx %lx %lx %lx %lx = ", (unsigned long)nr, (unsigned long)a[0], (unsigned long)a[1],
          (unsigned long)a[2], (unsigned long)a[3], (unsigned long)a[4], (unsigned long)a[5]);
    if (res.has) l.add("%lx\n", (unsigned long)res.value);
    else l.add("?\n");
}

void text_line(Line& l, uint64_t nr, const uint64_t a[6], const Service* s, const TraceResult& res) {
    l.add("[%d] %lu %s(", (int)getpid(), (unsigned long)nr, s ? s->name : "unknown");
    show_args(l, s, a);
    l.add(")");
    if (!res.has) return l.add(" = ?\n");
    const char* tag = res.scripted ? " [scripted]" : "";
    if (const char* name = result_name(kind_of(s), res.value)) l.add(" = %ld (%s)%s\n", (long)res.value, name, tag);
    else l.add(" = %ld (0x%lx)%s\n", (long)res.value, (unsigned long)res.value, tag);
}

// text as a JSON string.
void json_string(Line& l, const char* text, size_t n) {
    l.add("\"");
    for (size_t i = 0; i < n; i++) {
        unsigned char c = (unsigned char)text[i];
        if (c == '"' || c == '\\') l.add("\\%c", c);
        else if (c < 32 || c >= 127) l.add("\\u%04x", c);
        else l.add("%c", c);
    }
    l.add("\"");
}

uint64_t now_us() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000 + (uint64_t)ts.tv_nsec / 1000;
}

// One complete event: the call's name, its start and duration, and as args
// its number, each argument as the text line shows it and its result.
void json_event(Line& l, uint64_t nr, const uint64_t a[6], const Service* s, const TraceResult& res) {
    uint64_t end = now_us();
    l.add(
        "{\"name\": \"%s\", \"cat\": \"%s\", \"ph\": \"X\", \"ts\": %lu, \"dur\": %lu, \"pid\": %d, \"tid\": %d, "
        "\"args\": {\"nr\": %lu",
        s ? s->name : "unknown", s ? "call" : "unknown call", (unsigned long)res.start_us,
        (unsigned long)(end - std::min(end, res.start_us)), (int)getpid(), (int)gettid(), (unsigned long)nr);
    const char* how = s ? s->args : "xxxxxx";
    for (int i = 0; i < 6 && how[i]; i++) {
        if (how[i] == '-') continue;
        Line shown;
        show_arg(shown, how[i], a[i]);
        l.add(", \"arg%d\": ", i + 1);
        json_string(l, shown.buf, shown.n);
    }
    if (res.has) {
        l.add(", \"result\": %ld", (long)res.value);
        if (const char* name = result_name(kind_of(s), res.value)) l.add(", \"result_name\": \"%s\"", name);
        if (res.scripted) l.add(", \"scripted\": true");
    } else {
        l.add(", \"returns\": false");
    }
    l.add("}},\n");
}

// A process-wide instant event: the process starts or ends.
void json_instant(const char* name, const char* detail) {
    Line l;
    l.add(
        "{\"name\": \"%s\", \"ph\": \"i\", \"s\": \"p\", \"ts\": %lu, \"pid\": %d, \"tid\": %d, \"args\": "
        "{\"detail\": ",
        name, (unsigned long)now_us(), (int)getpid(), (int)gettid());
    json_string(l, detail, strlen(detail));
    l.add("}},\n");
    (void)!write(g_opt.trace_fd, l.buf, l.n);
}

}  // namespace

uint64_t trace_clock() { return g_opt.trace_fd >= 0 && g_opt.trace_format == TraceFormat::Json ? now_us() : 0; }

void trace(uint64_t nr, const uint64_t a[6], const Service* s, const TraceResult& res) {
    if (g_opt.trace_fd < 0) return;
    Line l;
    switch (g_opt.trace_format) {
    case TraceFormat::Raw: raw_line(l, nr, a, res); break;
    case TraceFormat::Text: text_line(l, nr, a, s, res); break;
    case TraceFormat::Json: json_event(l, nr, a, s, res); break;
    }
    (void)!write(g_opt.trace_fd, l.buf, l.n);
}

void trace_noreturn() {
    const uint64_t* a = current_args();
    if (!a) return;
    uint64_t nr = (uint64_t)current_call();
    const Service* s = find_service(nr);
    trace(nr, a, s, TraceResult{false, 0, false, current_call_start()});
    if (g_opt.trace_fd >= 0 && g_opt.trace_format == TraceFormat::Json) json_instant("process end", s ? s->name : "?");
}

// A JSON trace is one array of events, opened by the run's first process;
// processes of the run append to it, and it is left open at the end (trace
// viewers accept that; add "]" for a strict JSON reader).
void trace_start(const char* image) {
    if (g_opt.trace_fd < 0 || g_opt.trace_format != TraceFormat::Json) return;
    struct stat st;
    bool empty = fstat(g_opt.trace_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0;
    if (empty) (void)!write(g_opt.trace_fd, "[\n", 2);
    trace_process(image);
}

void trace_process(const char* image) {
    if (g_opt.trace_fd < 0 || g_opt.trace_format != TraceFormat::Json) return;
    Line l;
    l.add("{\"name\": \"process_name\", \"ph\": \"M\", \"pid\": %d, \"tid\": %d, \"args\": {\"name\": ", (int)getpid(),
          (int)gettid());
    json_string(l, image, strlen(image));
    l.add("}},\n");
    (void)!write(g_opt.trace_fd, l.buf, l.n);
    json_instant("process start", image);
}
