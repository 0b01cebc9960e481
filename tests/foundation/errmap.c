/* The POSIX result convention on its edge values. */
#include <nposix/errno.h>
#include <nposix/syscall_ret.h>
#include "../common/check.h"

/* Raw values from -1 down to -4095 are errors: the result is -1 and errno is the value negated, so
   -4095 gives -1 with errno 4095. From -4096 down, zero, positive values and high addresses pass
   through unchanged. */
static const struct {
    const char* what;
    uint64_t raw;
    long want;
    /* The check expects the sentinel 777 still in errno. */
    int want_errno; /* -1: errno untouched */
} rows[] = {
    {"-1", (uint64_t)-1L, -1, 1},
    {"-4095", (uint64_t)-4095L, -1, 4095},
    {"-4096", (uint64_t)-4096L, -4096, -1},
    {"0", 0, 0, -1},
    {"positive", 12345, 12345, -1},
    {"high address", 0xffff800000001000UL, (long)0xffff800000001000UL, -1},
};

int main(int argc, char** argv, char** envp) {
    unsigned i;
    for (i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        int want_errno = rows[i].want_errno < 0 ? 777 : rows[i].want_errno;
        /* Reset before each call so errno left by the previous check can't pass for this one. */
        errno = 777;
        check_u64(rows[i].what, (uint64_t)__nerrmap(rows[i].raw), (uint64_t)rows[i].want);
        check_u64(rows[i].what, (uint64_t)errno, (uint64_t)want_errno);
        errno = 777;
        /* Error rows expect the all-ones pointer; every other row expects the raw value. */
        uint64_t want_ptr = rows[i].want == -1 ? ~0UL : (uint64_t)rows[i].want;
        check_u64(rows[i].what, (uint64_t)__nposix_ptr(rows[i].raw), want_ptr);
        check_u64(rows[i].what, (uint64_t)errno, (uint64_t)want_errno);
    }
    return check_done();
}
