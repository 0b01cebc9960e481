/* Numbers and memory as Linux's C library gives them: the output of this
 * program built for Norvane must equal its output built natively with glibc,
 * line for line (each line one row: what was asked, what came out).
 * Formatting: %a (subnormals included), %.17g, %e, %f with many digits;
 * strtod: rounding at the edges, subnormals, overflow and underflow (errno),
 * hexadecimal input, where the number ends; exp, log and pow at points whose
 * results are exact to the last bit; memmove, memset, memchr, strchr and
 * strlen at every alignment and overlap of a small area (a checksum a row);
 * large blocks freed and asked for again keep what is written to them. */
#include <errno.h>
#include <float.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const double values[] = {0.0, -0.0, 0.1, 1.0, -2.5, 1e23, 123456789.125, DBL_MAX, DBL_MIN,
                                4.9406564584124654e-324, 2.2250738585072009e-308, -3e-310, 1e-320, 0.5e-322};

static void formats(void) {
    static const char* forms[] = {"%a", "%.3a", "%A", "%.0a", "%.17g", "%g", "%.3e", "%.60f", "%.2f"};
    for (unsigned f = 0; f < sizeof forms / sizeof *forms; f++)
        for (unsigned v = 0; v < sizeof values / sizeof *values; v++) {
            if (forms[f][2] == '6' && fabs(values[v]) > 1e30) continue; /* %.60f of the largest: long, same rule */
            char text[512];
            snprintf(text, sizeof text, forms[f], values[v]);
            printf("%-6s %-24.17g %s\n", forms[f], values[v], text);
        }
    char text[400];
    snprintf(text, sizeof text, "%.3f", DBL_MAX);
    printf("%%.3f DBL_MAX %s\n", text);
}

static void conversions(void) {
    static const char* texts[] = {
        "0.1", "1e23", "8.98846567431158e307", "1.7976931348623157e308", "1.7976931348623159e308", "1e400",
        "-1e400", "2.2250738585072011e-308", "2.2250738585072012e-308", "4.9406564584124654e-324",
        "2.4703282292062327e-324", "2.4703282292062328e-324", "1e-400", "9007199254740993", "9007199254740995",
        "0x1.8p3", "0X1P-1074", "0x1.fffffffffffff8p1023", "  -0", "+.5e+1x", "inf", "-Infinity", "nan", "1e",
        "1.e5", ".", "-", "0x", "123456789012345678901234567890e-10",
        "0.000000000000000000000000000000000000000000000000000000001e57", "3.14159265358979323846264338327950288"};
    for (unsigned i = 0; i < sizeof texts / sizeof *texts; i++) {
        char* end;
        errno = 0;
        double d = strtod(texts[i], &end);
        int range = errno == ERANGE;
        errno = 0;
        float f = strtof(texts[i], NULL);
        printf("strtod %-40s %a end %d%s; strtof %a%s\n", texts[i], d, (int)(end - texts[i]),
               range ? " ERANGE" : "", (double)f, errno == ERANGE ? " ERANGE" : "");
    }
    printf("atof %a sscanf ", atof("2.5e-3"));
    double a, b;
    if (sscanf("0.3 1e-5", "%lf %lf", &a, &b) == 2) printf("%a %a\n", a, b);
}

static void functions(void) {
    double (*volatile e)(double) = exp, (*volatile l)(double) = log;
    double (*volatile p)(double, double) = pow;
    printf("exp(1) %.17g %a\n", e(1.0), e(1.0));
    static const double at[] = {0.5, 2.0, 10.0, -1.0, 700.0, -745.0};
    for (unsigned i = 0; i < sizeof at / sizeof *at; i++)
        printf("exp(%g) %a log(%g) %a\n", at[i], e(at[i]), fabs(at[i]), l(fabs(at[i])));
    printf("pow %a %a %a %a\n", p(2.0, 0.5), p(10.0, -3.0), p(1.5, 40.0), p(2.0, -1074.0));
}

static unsigned sum(const unsigned char* p, size_t n) {
    unsigned s = 0;
    for (size_t i = 0; i < n; i++) s = s * 31 + p[i];
    return s;
}

static void memory(void) {
    static unsigned char area[600];
    void* (*volatile move)(void*, const void*, size_t) = memmove;
    void* (*volatile fill)(void*, int, size_t) = memset;
    void* (*volatile find)(const void*, int, size_t) = memchr;
    char* (*volatile find_char)(const char*, int) = strchr;
    size_t (*volatile length)(const char*) = strlen;
    unsigned moved = 0, set = 0, found = 0, lengths = 0;
    for (size_t to = 0; to < 40; to += 3)
        for (size_t from = 0; from < 40; from += 5)
            for (size_t n = 0; n < 300; n += 37) {
                for (size_t i = 0; i < sizeof area; i++) area[i] = (unsigned char)(i * 7 + 1);
                move(area + to, area + from, n);
                moved = moved * 3 + sum(area, sizeof area);
                fill(area + from, (int)(to + n), n);
                set = set * 3 + sum(area, sizeof area);
                const unsigned char* hit = find(area + to, (int)(to + n) & 255, n);
                found = found * 3 + (hit ? (unsigned)(hit - area) : 9999);
                area[from + n] = 0;
                char* c = find_char((char*)area + to, 0x2b);
                lengths = lengths * 3 + (unsigned)length((char*)area + to) + (c ? (unsigned)(c - (char*)area) : 0);
            }
    printf("memmove %08x memset %08x memchr %08x strlen/strchr %08x\n", moved, set, found, lengths);

    unsigned char* blocks[8];
    unsigned kept = 0;
    for (int round = 0; round < 4; round++) {
        for (int i = 0; i < 8; i++) {
            size_t n = 70000 + (size_t)((i + round) % 5) * 50000;
            blocks[i] = calloc(1, n);
            if (!blocks[i]) return (void)printf("no memory\n");
            kept += sum(blocks[i], n) == sum(blocks[i] + n / 2, n - n / 2) ? 0 : 1; /* zeros throughout */
            fill(blocks[i], i + round, n);
        }
        for (int i = 0; i < 8; i++) {
            size_t n = 70000 + (size_t)((i + round) % 5) * 50000;
            kept = kept * 3 + sum(blocks[i], n);
            free(blocks[i]);
        }
    }
    printf("large blocks %08x\n", kept);
}

int main(void) {
    formats();
    conversions();
    functions();
    memory();
    return 0;
}
