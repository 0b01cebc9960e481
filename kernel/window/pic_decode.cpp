// Picture decoding: the format by its first bytes, the size limits checked on
// the header, then the format's reader into a canvas of that size.
#include "window/pic_decode.h"

#include "window/dynload.h"

#include <wincalls.h>

#include <cstdio>
#include <new>

namespace {

// The first format whose sniff matches wins, so the order decides which reader is used.
const PictureFormat* const FORMATS[] = {&PICTURE_PNG, &PICTURE_JPEG, &PICTURE_GIF, &PICTURE_BMP, &PICTURE_PNM};

const PictureFormat* format_of(const std::string& data) {
    const auto* b = (const unsigned char*)data.data();
    for (const PictureFormat* f : FORMATS)
        if (f->sniff(b, data.size())) return f;
    return nullptr;
}

}  // namespace

// w and h are zero unless the result is NAPI_WIN_OK. A header with a zero side counts as a bad
// format.
int64_t picture_size(const std::string& data, uint32_t* w, uint32_t* h) {
    const PictureFormat* f = format_of(data);
    *w = *h = 0;
    if (!f) return NAPI_WIN_BAD_FORMAT;
    int64_t r = f->size((const unsigned char*)data.data(), data.size(), w, h);
    if (r == NAPI_WIN_OK && (*w == 0 || *h == 0)) r = NAPI_WIN_BAD_FORMAT;
    if (r != NAPI_WIN_OK) *w = *h = 0;
    return r;
}

int64_t decode_picture(const std::string& data, Canvas* out) {
    uint32_t w, h;
    int64_t r = picture_size(data, &w, &h);
    if (r != NAPI_WIN_OK) return r;
    // The limits are checked before any pixel is allocated. For example, 32768 by 32768 is 2^30
    // pixels, over the default 2^26, so it returns NAPI_WIN_NO_MEMORY. The product is taken in 64
    // bits.
    if (w > MAX_PICTURE_SIDE || h > MAX_PICTURE_SIDE || (uint64_t)w * h > MAX_PICTURE_PIXELS) return NAPI_WIN_NO_MEMORY;
    try {
        // The canvas starts transparent at the header's size, as each format's decode expects.
        out->resize((int)w, (int)h, 0);
        r = format_of(data)->decode((const unsigned char*)data.data(), data.size(), out);
    } catch (const std::bad_alloc&) {
        r = NAPI_WIN_NO_MEMORY;
    }
    // On any failure the caller gets an empty canvas rather than a part-filled one.
    if (r != NAPI_WIN_OK) *out = Canvas();
    return r;
}

// Reads each word's four bytes in memory order, so the result is 0xRRGGBBAA whatever the host's
// byte order.
void rgba_bytes_to_words(Canvas* out) {
    for (uint32_t& v : out->px) {
        const auto* c = (const unsigned char*)&v;
        v = (uint32_t)c[0] << 24 | (uint32_t)c[1] << 16 | (uint32_t)c[2] << 8 | c[3];
    }
}

bool picture_library_loaded(const char* format, const DynLoader& ld) {
    if (ld.why.empty()) return true;
    fprintf(stderr, "norvane-run: cannot read %s pictures: %s\n", format, ld.why.c_str());
    return false;
}
