/* Marshal tables: what each wrapper passes to the kernel and what it makes of
 * the kernel's result. A row makes one call through the runtime and names the
 * system calls it must issue; the program prints those as "expect" lines and
 * tests/common/trace_match.py compares them, in order, with norvane-run's raw
 * trace, whose results the test scripts (the <test>.answers file). The row
 * also names the wrapper's result and, for POSIX rows, errno (set to 77
 * before each row).
 *
 * The program opens with marshal_begin(which), naming the traced calls the
 * table accounts for: "linux" (Linux numbers other than exit), "listed" (the
 * numbers the expect lines name) or "all" (every call but this file's own
 * output, which goes through one buffer whose address the first line gives). */
#ifndef NORVANE_TEST_MARSHAL_H
#define NORVANE_TEST_MARSHAL_H

#include <errno.h>
#include "check.h"

#define ANY 0xa11a11a11a11a11aUL     /* a slot whose value the program cannot know */
#define NONZERO 0x4e4f4e5a45524f21UL /* any value but 0 */
#define NEG(v) ((uint64_t)(int64_t)(v))
#define P(x) ((uint64_t)(x))
#define SAME_ERRNO 77
#define NO_ERRNO (-1) /* a row of a call without errno */

/* A row's call as a one-line function: RUN for an expression whose value is
 * the row's result, DO for a statement whose result is 0. */
#define RUN(name, expr) \
    static int64_t name(void) { return (int64_t)(expr); }
#define DO(name, stmt)          \
    static int64_t name(void) { \
        stmt;                   \
        return 0;               \
    }

struct call {
    uint64_t nr; /* 0 ends the list */
    uint64_t a[6];
};

struct row {
    const char* what;
    int64_t (*run)(void);
    struct call calls[3]; /* the system calls the row issues, in order */
    int64_t want;
    int want_errno;
};

static char marshal_line[256];
static unsigned marshal_len;

static void marshal_put(const char* s) {
    while (*s && marshal_len < sizeof marshal_line - 2) marshal_line[marshal_len++] = *s++;
}

static void marshal_put_hex(uint64_t v) {
    char b[17];
    int i = 16;
    b[16] = 0;
    do b[--i] = "0123456789abcdef"[v & 15];
    while (v >>= 4);
    marshal_put(b + i);
}

static void marshal_flush(void) {
    marshal_line[marshal_len++] = '\n';
    marshal_line[marshal_len] = 0;
    __nsys(SYS_OUTPUT, marshal_line);
    marshal_len = 0;
}

static __attribute__((unused)) void marshal_begin(const char* which) {
    marshal_put("marshal ");
    marshal_put(which);
    marshal_put(" ");
    marshal_put_hex(P(marshal_line));
    marshal_flush();
}

static void marshal_slot(uint64_t v) {
    marshal_put(" ");
    if (v == ANY) marshal_put("*");
    else if (v == NONZERO) marshal_put("+");
    else marshal_put_hex(v);
}

/* One expect line: the call's number and six arguments. */
static void marshal_expect(const struct call* c, const char* what) {
    unsigned k;
    marshal_put("expect");
    marshal_slot(c->nr);
    for (k = 0; k < 6; k++) marshal_slot(c->a[k]);
    marshal_put(" # ");
    marshal_put(what);
    marshal_flush();
}

static __attribute__((unused)) void marshal_rows(const struct row* rows, unsigned n) {
    unsigned i, c;
    for (i = 0; i < n; i++) {
        const struct row* r = &rows[i];
        for (c = 0; c < 3 && r->calls[c].nr; c++) marshal_expect(&r->calls[c], r->what);
        errno = SAME_ERRNO;
        check_u64(r->what, (uint64_t)r->run(), (uint64_t)r->want);
        if (r->want_errno != NO_ERRNO) check_u64(r->what, (uint64_t)errno, (uint64_t)r->want_errno);
    }
}

#endif
