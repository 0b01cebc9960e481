/* The standard C library in the standard environment: formatting, numbers,
 * strings, memory, math, jumps, time, signals, atomics, files and exit
 * handlers. The output is compared with the same source built natively. */
#include <assert.h>
#include <ctype.h>
#include <errno.h>
#include <float.h>
#include <inttypes.h>
#include <limits.h>
#include <locale.h>
#include <math.h>
#include <setjmp.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <emmintrin.h>

/* Calls groups of standard C library functions from main in a fixed order, each printing what it
   got so the output can be compared with a native build. The exit handler is registered first, so
   its line comes after main returns. control shares the jump buffer with jump_back and the signal
   flag with on_signal. files creates, rewrites, renames and removes data.txt in the current
   directory. The comparator returns a plain difference, which is exact for the small values sorted
   here. */
static int compare_ints(const void* a, const void* b) { return *(const int*)a - *(const int*)b; }

static jmp_buf jump;
/* longjmp makes the pending setjmp in control return a second time, now with value 3. */
static void jump_back(int value) { longjmp(jump, value); }

/* volatile sig_atomic_t is the type a signal handler may write to and the interrupted code may
   then read. */
static volatile sig_atomic_t signalled;
static void on_signal(int sig) { signalled = sig; }

static void at_exit(void) { printf("exit handler ran\n"); }

static void formatting(void) {
    char buf[16];
    printf("floats: %.3f %e %g %.0f\n", 3.14159, 12345.678, 0.0001, 2.5);
    printf("ints: %05d %-4d| %+d %x %o %llu %" PRIu64 " %zu\n", 42, 7, 9, 255u, 8u, 18446744073709551615ull,
           (uint64_t)1 << 40, sizeof(long));
    /* snprintf returns the length it would have written, 9 + 1 + 11 = 21, while buf keeps only its
       first 15 characters and a NUL. */
    int n = snprintf(buf, sizeof buf, "%s-%s", "truncated", "output here");
    printf("snprintf: %d [%s] %.2s\n", n, buf, "xyz");
    /* FLT_EPSILON is promoted to double through the variadic call, so %g reads it correctly. */
    printf("limits: %d %lld %d %g\n", INT_MAX, LLONG_MIN, DBL_DIG, FLT_EPSILON);
}

static void numbers(void) {
    int v[] = {9, 3, 7, 1, 5};
    /* bsearch needs the array sorted with the same comparator; after qsort the order is 1 3 5 7 9,
       so 7 is found at index 3. */
    qsort(v, 5, sizeof v[0], compare_ints);
    int key = 7;
    int* found = bsearch(&key, v, 5, sizeof v[0], compare_ints);
    char* end;
    /* Base 16 accepts the 0x prefix, so "0x1f" gives 31 and end is left pointing at "z". */
    unsigned long u = strtoul("0x1fz", &end, 16);
    printf("sorted %d %d %d %d %d, found at %d\n", v[0], v[1], v[2], v[3], v[4], (int)(found - v));
    printf("strtoul %lu rest [%s] strtod %.3f atoi %d abs %d labs %ld div %d/%d\n", u, end, strtod("2.5e3", NULL),
           atoi("-17"), abs(-4), labs(-5L), div(17, 5).quot, div(17, 5).rem);
    /* errno is cleared first so that ERANGE can only come from this strtol, which clamps its
       result to LONG_MAX. */
    errno = 0;
    long big = strtol("99999999999999999999", NULL, 10);
    printf("overflow %d %d\n", big == LONG_MAX, errno == ERANGE);
}

static void strings(void) {
    char buf[32] = "abc";
    char* dup = strdup("duplicate");
    /* At most 3 characters are appended, giving "abcdef". */
    strncat(buf, "defghij", 3);
    /* strspn counts 4 leading characters from the set, strcspn stops at index 2, memchr yields
       "-me", and strpbrk stops at the first 'e', giving "ere". */
    printf("%s %s %zu %zu %s %s\n", buf, dup, strspn("aabbc", "ab"), strcspn("hello", "l"),
           (char*)memchr("find-me", '-', 7), strpbrk("where", "re"));
    printf("case %d %d %c%c, memcmp sign %d\n", strcasecmp("AbC", "aBc"), strncasecmp("ab", "AC", 2) < 0,
           toupper('q'), tolower('Q'), memcmp("a", "c", 1) < 0);
    free(dup);
}

static void mathematics(void) {
    /* floor(-2.5) is -3, fmod(7.5, 2.0) is 1.5, and round takes halves away from zero, so
       round(2.5) is 3. */
    printf("math: %.6f %.6f %.6f %.1f %.1f %.1f %d\n", sqrt(2.0), sin(0.5), pow(2.0, 0.5), floor(-2.5), fmod(7.5, 2.0),
           round(2.5), isnan(nan("")) != 0);
}

static void control(void) {
    /* setjmp returns 0 on the direct call, so jump_back runs; the second return, through longjmp,
       carries 3. */
    int r = setjmp(jump);
    if (r == 0) jump_back(3);
    printf("longjmp gave %d\n", r);
    signal(SIGINT, on_signal);
    /* raise runs the handler before it returns, so signalled already holds SIGINT when printed. */
    raise(SIGINT);
    printf("signal %d, locale %s\n", (int)signalled, setlocale(LC_ALL, "C"));
    atomic_int count = 0;
    /* Five atomic adds of 2 give 10; the SSE add puts 20 + 22 = 42 in lane 0. */
    for (int i = 0; i < 5; i++) atomic_fetch_add(&count, 2);
    __m128i sum = _mm_add_epi32(_mm_set1_epi32(20), _mm_set1_epi32(22));
    printf("atomic %d, vector lane %d\n", atomic_load(&count), _mm_cvtsi128_si32(sum));
    time_t now = time(NULL);
    /* Only plausibility is checked, because the wall time and the processor time differ on every
       run. */
    printf("time plausible %d, clock %d\n", now > 1600000000, clock() >= 0);
    assert(r == 3);
}

static void files(void) {
    FILE* f = fopen("data.txt", "w");
    if (!f) {
        printf("fopen for writing failed\n");
        return;
    }
    for (int i = 0; i < 100; i++) fprintf(f, "line %d\n", i);
    fclose(f);
    struct stat st;
    int r = stat("data.txt", &st);
    printf("stat %d size %ld regular %d\n", r, (long)st.st_size, S_ISREG(st.st_mode));
    f = fopen("data.txt", "r+");
    char line[64];
    fseek(f, 7 * 50, SEEK_SET);
    fgets(line, sizeof line, f);
    printf("at %ld: %s", ftell(f) - (long)strlen(line), line);
    fseek(f, 0, SEEK_END);
    printf("end at %ld\n", ftell(f));
    fseek(f, 0, SEEK_SET);
    /* r+ overwrites only the first 4 bytes in place; rewind is needed before switching from
       writing to reading on an update stream. */
    fputs("LINE", f);
    rewind(f);
    size_t got = fread(line, 1, 10, f);
    line[got] = 0;
    /* The file is longer than 10 bytes, so feof is still 0. */
    printf("read %zu: %.4s, eof %d\n", got, line, feof(f));
    fclose(f);
    int renamed = rename("data.txt", "moved.txt");
    int removed = remove("moved.txt");
    /* This relies on errno left by the failed fopen, not on earlier calls. */
    int gone = fopen("moved.txt", "r") == NULL && errno == ENOENT;
    printf("rename %d, remove %d, gone %d\n", renamed, removed, gone);
    errno = 0;
    int missing = fopen("no/such/file", "r") == NULL;
    printf("missing %d errno ENOENT %d\n", missing, errno == ENOENT);
}

int main(void) {
    atexit(at_exit);
    formatting();
    numbers();
    strings();
    mathematics();
    control();
    files();
    printf("path set %d\n", getenv("PATH") != NULL);
    /* If stdout is not a terminal, this line stays buffered until exit flushes the streams after
       the handler has run. */
    fputs("left in the stream buffer for exit to flush\n", stdout);
    return 0;
}
