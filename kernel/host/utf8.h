// UTF-8 decoding, one rule for all of norvane-run: only well-formed sequences
// (no overlong forms, no surrogates, nothing above U+10FFFF) are characters.
#pragma once
#include <cstddef>
#include <cstdint>

// Decodes the character at s (n bytes available): its length (1-4) and *cp,
// or 0 when s does not start a well-formed sequence.
size_t utf8_decode(const unsigned char* s, size_t n, uint32_t* cp);
