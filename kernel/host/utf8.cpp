/*
 * Decodes one UTF-8 character: the lead byte gives the length, the second byte must fall in a
 * narrowed range, and every continuation byte must be 10xxxxxx.
 */
#include "host/utf8.h"

size_t utf8_decode(const unsigned char* s, size_t n, uint32_t* cp) {
    if (n == 0) return 0;
    unsigned char c = s[0];
    if (c < 0x80) return *cp = c, 1;
    size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    // A sequence cut short by n is treated as malformed.
    if (len == 0 || n < len) return 0;
    // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
    unsigned char lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    unsigned char hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    if (s[1] < lo || s[1] > hi) return 0;
    // 0x7F >> len keeps the lead byte's payload, e.g. E2 82 AC: 0x2, then 0x82, then 0x20AC.
    uint32_t v = c & (0x7F >> len);
    for (size_t i = 1; i < len; i++) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        v = v << 6 | (s[i] & 0x3F);
    }
    *cp = v;
    return len;
}
