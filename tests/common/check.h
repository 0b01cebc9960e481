/* Table-test helpers for programs that run under norvane-run. They print
 * through the console system call only, so they work before any other part of
 * the runtime. A test calls the checks, then returns check_done(). */
#ifndef NORVANE_TEST_CHECK_H
#define NORVANE_TEST_CHECK_H

#include <sysgate.h>

static int check_failures;

static __attribute__((unused)) void check_puts(const char* s) { enter_syscall(SYS_OUTPUT, (uint64_t)s, 0, 0, 0, 0, 0); }

static __attribute__((unused)) void check_put_hex(uint64_t v) {
    char b[19];
    int i;
    b[0] = '0';
    b[1] = 'x';
    for (i = 0; i < 16; i++) b[2 + i] = "0123456789abcdef"[(v >> (60 - 4 * i)) & 15];
    b[18] = 0;
    check_puts(b);
}

/* Reports a failure of the row named `what` (shown with got and want). */
static __attribute__((unused)) void check_u64(const char* what, uint64_t got, uint64_t want) {
    if (got == want) return;
    check_failures++;
    check_puts("FAIL ");
    check_puts(what);
    check_puts(": got ");
    check_put_hex(got);
    check_puts(" want ");
    check_put_hex(want);
    check_puts("\n");
}

static __attribute__((unused)) void check_true(const char* what, int ok) {
    if (ok) return;
    check_failures++;
    check_puts("FAIL ");
    check_puts(what);
    check_puts("\n");
}

/* Compares two zero-terminated strings byte for byte. */
static __attribute__((unused)) void check_str(const char* what, const char* got, const char* want) {
    const char* g = got;
    const char* w = want;
    if (got && want) {
        while (*g && *g == *w) g++, w++;
        if (*g == *w) return;
    } else if (got == want) {
        return;
    }
    check_failures++;
    check_puts("FAIL ");
    check_puts(what);
    check_puts(": got \"");
    check_puts(got ? got : "(null)");
    check_puts("\" want \"");
    check_puts(want ? want : "(null)");
    check_puts("\"\n");
}

static __attribute__((unused)) int check_done(void) {
    check_puts(check_failures ? "FAILED\n" : "ok\n");
    return check_failures ? 1 : 0;
}

#endif
