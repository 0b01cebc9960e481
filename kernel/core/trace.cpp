// --trace: one record per call. Text lines name the call and show its
// arguments as its row says (texts copied from the program through checked
// reads) and its result as its kind reads; raw lines give the number, the six
// arguments and the result in hex; json writes trace events (one complete
// event per call) that trace viewers such as Perfetto open.
#include "core/trace.h"

#include "core/dispatch.h"
#include "core/guestmem.h"
#include "core/image.h"
#include "core/options.h"
#include "host/message.h"

#include <sys/ioctl.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sysno.h>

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

struct Named {
    uint64_t v;
    const char* name;
};
#define NAMED(x) {x, #x}

// Flags as NAME|NAME, the bits no name covers as |0x...; none as `none`.
void show_flags(Line& l, uint64_t v, const Named* names, size_t n, const char* none) {
    bool any = false;
    for (size_t i = 0; i < n; i++) {
        if (!names[i].v || (v & names[i].v) != names[i].v) continue;
        l.add("%s%s", any ? "|" : "", names[i].name);
        v &= ~names[i].v;
        any = true;
    }
    if (v || !any) {
        if (any) l.add("|0x%lx", (unsigned long)v);
        else if (none) l.add("%s", none);
        else l.add("0x%lx", (unsigned long)v);
    }
}

template <size_t N>
void show_flags(Line& l, uint64_t v, const Named (&names)[N], const char* none = nullptr) {
    show_flags(l, v, names, N, none);
}

void show_open_flags(Line& l, uint64_t v) {
    static const char* const access[] = {"O_RDONLY", "O_WRONLY", "O_RDWR", "O_ACCMODE"};
    l.add("%s", access[v & O_ACCMODE]);
    // O_TMPFILE holds O_DIRECTORY's bit: named first, it takes both.
    static const Named names[] = {NAMED(O_TMPFILE), NAMED(O_CREAT),     NAMED(O_EXCL),      NAMED(O_NOCTTY),
                                  NAMED(O_TRUNC),   NAMED(O_APPEND),    NAMED(O_NONBLOCK),  NAMED(O_SYNC),
                                  NAMED(O_DSYNC),   NAMED(O_ASYNC),     NAMED(O_DIRECT),    NAMED(O_LARGEFILE),
                                  NAMED(O_DIRECTORY), NAMED(O_NOFOLLOW), NAMED(O_NOATIME), NAMED(O_CLOEXEC),
                                  NAMED(O_PATH)};
    uint64_t rest = v & ~(uint64_t)O_ACCMODE;
    if (rest) {
        l.add("|");
        show_flags(l, rest, names);
    }
}

void show_ioctl(Line& l, uint64_t v) {
    static const Named names[] = {
        NAMED(TCGETS),     NAMED(TCSETS),     NAMED(TCSETSW),    NAMED(TCSETSF),    NAMED(TCGETA),
        NAMED(TCSETA),     NAMED(TCSBRK),     NAMED(TCXONC),     NAMED(TCFLSH),     NAMED(TIOCEXCL),
        NAMED(TIOCNXCL),   NAMED(TIOCSCTTY),  NAMED(TIOCGPGRP),  NAMED(TIOCSPGRP),  NAMED(TIOCOUTQ),
        NAMED(TIOCSTI),    NAMED(TIOCGWINSZ), NAMED(TIOCSWINSZ), NAMED(TIOCMGET),   NAMED(TIOCMSET),
        NAMED(FIONREAD),   NAMED(TIOCNOTTY),  NAMED(TIOCGSID),   NAMED(TIOCGPTN),   NAMED(TIOCSPTLCK),
        NAMED(TIOCGPTPEER), NAMED(FIONBIO),   NAMED(FIONCLEX),   NAMED(FIOCLEX),    NAMED(FIOASYNC),
    };
    for (const Named& n : names)
        if (n.v == v) return l.add("%s", n.name);
    l.add("0x%lx", (unsigned long)v);
}

void show_arg(Line& l, char how, uint64_t v) {
    static const Named prot[] = {NAMED(PROT_READ), NAMED(PROT_WRITE), NAMED(PROT_EXEC), NAMED(PROT_GROWSDOWN),
                                 NAMED(PROT_GROWSUP)};
    static const Named map[] = {NAMED(MAP_SHARED_VALIDATE), NAMED(MAP_SHARED),    NAMED(MAP_PRIVATE),
                                NAMED(MAP_FIXED_NOREPLACE), NAMED(MAP_FIXED),     NAMED(MAP_ANONYMOUS),
                                NAMED(MAP_GROWSDOWN),       NAMED(MAP_DENYWRITE), NAMED(MAP_EXECUTABLE),
                                NAMED(MAP_LOCKED),          NAMED(MAP_NORESERVE), NAMED(MAP_POPULATE),
                                NAMED(MAP_NONBLOCK),        NAMED(MAP_STACK),     NAMED(MAP_HUGETLB)};
    switch (how) {
    case 'o': show_open_flags(l, v); break;
    case 'M': l.add(v ? "0%lo" : "0", (unsigned long)v); break;
    case 'i': show_ioctl(l, v); break;
    case 'p': show_flags(l, v, prot, "PROT_NONE"); break;
    case 'm': show_flags(l, v, map); break;
    case 'g': {
        const char* abbrev = v > 0 && v < 65 ? sigabbrev_np((int)v) : nullptr;
        if (abbrev) l.add("SIG%s", abbrev);
        else l.add("%ld", (long)v);
        break;
    }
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

// --- which calls are traced (--trace-calls) -----------------------------------

struct Pick {
    bool exclude;
    std::string what;  // a call's name, a number, a family, "start" or "all"
};
std::vector<Pick> g_picks;
bool g_includes;    // some pick names calls to show: only those are
bool g_show_start;  // the console start's own calls are shown ("start" or "all")
// Until the console start hands over to main (its readiness poll answered
// non-zero), a process runs the start's own calls: fork, the poll, the
// shell's execve. Hidden from text and JSON traces unless asked.
bool g_in_start;

const ServiceFamily* const families[] = {&console_family, &files_family, &process_family, &windows_family,
                                         &posix_family};

const ServiceFamily* family_of(const Service* s) {
    for (const ServiceFamily* f : families)
        if (s >= f->rows && s < f->rows + f->count) return f;
    return nullptr;
}

bool picks(const Pick& p, uint64_t nr, const Service* s) {
    if (p.what == "all") return true;
    char* end;
    unsigned long long n = strtoull(p.what.c_str(), &end, 0);
    if (!*end && !p.what.empty()) return n == nr;
    if (!s) return false;
    const ServiceFamily* f = family_of(s);
    return p.what == s->name || (f && p.what == f->name);
}

bool wanted(uint64_t nr, const Service* s) {
    bool shown = !g_includes;
    for (const Pick& p : g_picks)
        if (!p.exclude && picks(p, nr, s)) shown = true;
    for (const Pick& p : g_picks)
        if (p.exclude && picks(p, nr, s)) shown = false;
    return shown;
}

// A pick's name is a known one: a call, a family, a number, start or all.
bool known_pick(const std::string& what) {
    if (what == "all" || what == "start") return true;
    char* end;
    (void)strtoull(what.c_str(), &end, 0);
    if (!*end && !what.empty() && isdigit((unsigned char)what[0])) return true;
    for (const ServiceFamily* f : families) {
        if (what == f->name) return true;
        for (size_t i = 0; i < f->count; i++)
            if (what == f->rows[i].name) return true;
    }
    return false;
}

}  // namespace

void trace_select(const char* list) {
    std::string all = list;
    for (size_t at = 0; at <= all.size();) {
        size_t end = all.find(',', at);
        if (end == std::string::npos) end = all.size();
        std::string item = all.substr(at, end - at);
        at = end + 1;
        bool exclude = !item.empty() && item[0] == '!';
        if (exclude) item.erase(0, 1);
        if (!known_pick(item))
            die("bad --trace-calls: %s is no call's name or number, nor a family (all, start, console, files, "
                "process, windows, posix); the names are those of the trace's lines",
                item.empty() ? "an empty name" : item.c_str());
        if (item == "start" || item == "all") g_show_start = g_show_start || !exclude;
        if (item == "start") continue;  // the start is a phase, not calls of its own
        g_includes = g_includes || !exclude;
        g_picks.push_back({exclude, item});
    }
}

uint64_t trace_clock() { return g_opt.trace_fd >= 0 && g_opt.trace_format == TraceFormat::Json ? now_us() : 0; }

void trace(uint64_t nr, const uint64_t a[6], const Service* s, const TraceResult& res) {
    if (g_opt.trace_fd < 0) return;
    // Raw lines show every call: they are read by tools that count them.
    if (g_opt.trace_format != TraceFormat::Raw) {
        if (g_in_start) {
            if (nr == SYS_WAITREADY && res.has && res.value != 0) g_in_start = false;
            if (!g_show_start) return;
        } else if (!wanted(nr, s)) {
            return;
        }
    }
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

// A JSON trace is one array of events. The supervisor opens it and closes it
// when the run ends; an unconfined run (no supervisor) opens it in its first
// process, and leaves it open at the end (trace viewers accept that).
void trace_start(const char* image) {
    g_in_start = !g_image.gui && g_image.entry == image_lookup("napi_start") && g_image.entry;
    if (g_opt.trace_fd < 0 || g_opt.trace_format != TraceFormat::Json) return;
    struct stat st;
    bool empty = fstat(g_opt.trace_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0;
    if (empty && !g_opt.trace_head_written) (void)!write(g_opt.trace_fd, "[\n", 2);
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
