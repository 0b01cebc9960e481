/* The number and colour helpers of the native interface, as tables. */
#include <termcalls.h>
#include "../common/check.h"

static const struct {
    const char* text;
    uint64_t value;
} char2int[] = {
    {"123", 123},
    {"0", 0},
    {"007", 7},
    {"", 0},
    {"2147483647", 2147483647ULL},
    {"2147483648", 2147483648ULL}, /* past the 32-bit signed range */
    {"4294967296", 4294967296ULL}, /* ten digits from 3-9 */
    {"9999999999", 9999999999ULL},
    {"12345678901234", 12345678901234ULL},
    {"18446744073709551615", 18446744073709551615ULL}, /* the largest 64-bit value */
    {"000000000000000000000000000042", 42},            /* leading zeros past 10^19 */
    {"18446744073709551616", 0},                       /* 2^64 wraps to 0 */
    {"1/", 9},                                         /* '/' counts as -1: 10 - 1 */
};

static const struct {
    uint64_t value;
    const char* text;
} int2char[] = {
    {0, "0"},
    {7, "7"},
    {10, "10"},
    {1234567890, "1234567890"},
    {4294967295ULL, "4294967295"},
    {4294967296ULL, "0"}, /* the low 32 bits only */
    {4294967306ULL, "10"},
};

static const struct {
    uint64_t value;
    const char* text;
} hex2char[] = {
    {0, "0x0"},
    {255, "0xFF"},
    {4096, "0x1000"},
    {0xABCDEF, "0xABCDEF"},
    {0x8000000000000000ULL, "0x8000000000000000"},
    {~0ULL, "0xFFFFFFFFFFFFFFFF"},
};

static const struct {
    UINT8 r, g, b;
    UINT32 packed;
} rgb[] = {
    {1, 2, 3, 0x010203FF},
    {255, 255, 255, 0xFFFFFFFF},
    {0, 0, 0, 0x000000FF},
    {0x80, 0x00, 0xFE, 0x8000FEFF},
};

/* toRGBA: 0xAARRGGBB in, 0xRRGGBBAA out. */
static const struct {
    UINT32 argb, rgba;
} rgba[] = {
    {0x80112233, 0x11223380},
    {0xFF010203, 0x010203FF},
    {0x00FFFFFF, 0xFFFFFF00},
    {0x00000000, 0x00000000},
    {0xFFFFFFFF, 0xFFFFFFFF},
};

#define COUNT(t) (sizeof(t) / sizeof((t)[0]))

int main(void) {
    unsigned i;
    for (i = 0; i < COUNT(char2int); i++) check_u64(char2int[i].text, ncr_char2int((WSTR)char2int[i].text), char2int[i].value);
    for (i = 0; i < COUNT(int2char); i++) check_str(int2char[i].text, ncr_int2char(int2char[i].value), int2char[i].text);
    for (i = 0; i < COUNT(hex2char); i++) check_str(hex2char[i].text, ncr_hex2char(hex2char[i].value), hex2char[i].text);
    for (i = 0; i < COUNT(rgb); i++) check_u64("toRGB", toRGB(rgb[i].r, rgb[i].g, rgb[i].b), rgb[i].packed);
    for (i = 0; i < COUNT(rgba); i++) check_u64("toRGBA", toRGBA(rgba[i].argb), rgba[i].rgba);
    /* toRGBA of the common form of toRGB's colour gives toRGB's. */
    check_u64("toRGBA(0xFF010203) == toRGB(1, 2, 3)", toRGBA(0xFF010203), toRGB(1, 2, 3));

    /* The results live in str1 and buf1, rewritten whole by each call. */
    check_true("ncr_int2char returns str1", ncr_int2char(5) == str1 && ncr_int2char(6) == str1);
    check_true("ncr_hex2char returns buf1", ncr_hex2char(5) == buf1);
    ncr_int2char(1234567890);
    check_str("shorter text after a longer one", ncr_int2char(42), "42");
    ncr_hex2char(~0ULL);
    check_str("shorter hex after a longer one", ncr_hex2char(1), "0x1");
    return check_done();
}
