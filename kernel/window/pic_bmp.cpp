// BMP files: uncompressed rows of 1, 4 or 8 bits (a palette), 16, 24 or 32
// bits (fixed or bit-field channels), bottom-up or top-down. Every offset and
// length is checked against the file before it is read; compressed (RLE,
// embedded JPEG or PNG) files are not read.
#include "window/pic_decode.h"

#include <wincalls.h>

#include <cstring>

namespace {

constexpr uint32_t BI_RGB = 0, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

uint32_t u16(const unsigned char* p) { return p[0] | p[1] << 8; }
uint32_t u32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

// One channel taken out of a pixel value by its mask, scaled to 0..255.
struct Field {
    uint32_t mask = 0, shift = 0, max = 0;
    explicit Field(uint32_t m = 0) : mask(m) {
        if (!m) return;
        while (!(m & 1)) m >>= 1, shift++;
        max = m;  // the mask's bits from its lowest: any holes only lower the scale
    }
    uint32_t get(uint32_t v, uint32_t absent) const {
        return mask ? (uint32_t)((uint64_t)((v & mask) >> shift) * 255 / max) : absent;
    }
};

struct Header {
    uint64_t w, h;
    bool top_down;
    uint32_t bpp, compression, colors;  // colors: palette entries
    uint64_t offset, palette_at, palette_entry;
    uint32_t masks[4];  // red, green, blue, alpha
    bool has_masks;
};

int64_t read_header(const unsigned char* b, size_t n, Header* hd) {
    if (n < 26) return NAPI_WIN_BAD_FORMAT;
    uint32_t info = u32(b + 14);
    *hd = Header();
    hd->offset = u32(b + 10);
    if (info == 12) {  // the old core header: 16-bit sizes, 3-byte palette entries
        hd->w = u16(b + 18), hd->h = u16(b + 20), hd->bpp = u16(b + 24);
        hd->palette_entry = 3, hd->palette_at = 14 + 12;
    } else if (info >= 40 && info <= 124) {
        if (n < 54) return NAPI_WIN_BAD_FORMAT;
        int32_t w = (int32_t)u32(b + 18), h = (int32_t)u32(b + 22);
        if (w <= 0 || h == 0 || h == INT32_MIN) return NAPI_WIN_BAD_FORMAT;
        hd->w = (uint64_t)w, hd->h = (uint64_t)(h < 0 ? -(int64_t)h : h), hd->top_down = h < 0;
        hd->bpp = u16(b + 28), hd->compression = u32(b + 30), hd->colors = u32(b + 46);
        hd->palette_entry = 4;
        uint64_t masks_at = 14 + 40, nmasks = 0;
        if (hd->compression == BI_BITFIELDS || hd->compression == BI_ALPHABITFIELDS)
            nmasks = info >= 56 || hd->compression == BI_ALPHABITFIELDS ? 4 : 3;
        if (nmasks) {
            if (masks_at + 4 * nmasks > n) return NAPI_WIN_BAD_FORMAT;
            for (uint64_t i = 0; i < nmasks; i++) hd->masks[i] = u32(b + masks_at + 4 * i);
            hd->has_masks = true;
        }
        if (info == 40) masks_at += 4 * nmasks;
        hd->palette_at = info == 40 ? masks_at : 14 + (uint64_t)info;
    } else {
        return NAPI_WIN_BAD_FORMAT;
    }
    if (hd->w == 0 || hd->h == 0) return NAPI_WIN_BAD_FORMAT;
    return NAPI_WIN_OK;
}

bool sniff(const unsigned char* b, size_t n) { return n >= 2 && b[0] == 'B' && b[1] == 'M'; }

int64_t size(const unsigned char* b, size_t n, uint32_t* w, uint32_t* h) {
    Header hd;
    int64_t r = read_header(b, n, &hd);
    if (r != NAPI_WIN_OK) return r;
    *w = (uint32_t)hd.w, *h = (uint32_t)hd.h;
    return NAPI_WIN_OK;
}

int64_t decode(const unsigned char* b, size_t n, Canvas* out) {
    Header hd;
    int64_t r = read_header(b, n, &hd);
    if (r != NAPI_WIN_OK) return r;
    bool palette = hd.bpp == 1 || hd.bpp == 4 || hd.bpp == 8;
    if (!palette && hd.bpp != 16 && hd.bpp != 24 && hd.bpp != 32) return NAPI_WIN_BAD_FORMAT;
    bool fields = hd.compression == BI_BITFIELDS || hd.compression == BI_ALPHABITFIELDS;
    if (hd.compression != BI_RGB && !(fields && (hd.bpp == 16 || hd.bpp == 32))) return NAPI_WIN_BAD_FORMAT;

    // The palette, within the file; entries past it read as opaque black.
    uint32_t pal[256];
    for (uint32_t& c : pal) c = 0x000000FF;
    if (palette) {
        uint64_t count = hd.colors ? hd.colors : 1u << hd.bpp;
        if (count > (1u << hd.bpp)) count = 1u << hd.bpp;
        if (hd.palette_at + count * hd.palette_entry > n) return NAPI_WIN_BAD_FORMAT;
        for (uint64_t i = 0; i < count; i++) {
            const unsigned char* e = b + hd.palette_at + i * hd.palette_entry;  // blue, green, red
            pal[i] = (uint32_t)e[2] << 24 | (uint32_t)e[1] << 16 | (uint32_t)e[0] << 8 | 0xFF;
        }
    }
    Field red, green, blue, alpha;
    if (fields)
        red = Field(hd.masks[0]), green = Field(hd.masks[1]), blue = Field(hd.masks[2]), alpha = Field(hd.masks[3]);
    else if (hd.bpp == 16) red = Field(0x7C00), green = Field(0x03E0), blue = Field(0x001F);
    else red = Field(0xFF0000), green = Field(0x00FF00), blue = Field(0x0000FF);

    uint64_t stride = (hd.w * hd.bpp + 31) / 32 * 4;
    if (hd.offset > n || stride * hd.h > n - hd.offset) return NAPI_WIN_BAD_FORMAT;
    bool any_alpha = false;
    for (uint64_t y = 0; y < hd.h; y++) {
        const unsigned char* row = b + hd.offset + (hd.top_down ? y : hd.h - 1 - y) * stride;
        uint32_t* dst = out->row((int)y);
        for (uint64_t x = 0; x < hd.w; x++) {
            uint32_t v;
            if (palette) {
                uint64_t bit = x * hd.bpp;
                uint32_t index = (row[bit / 8] >> (8 - hd.bpp - bit % 8)) & ((1u << hd.bpp) - 1);
                dst[x] = pal[index];
                continue;
            }
            if (hd.bpp == 16) v = u16(row + x * 2);
            else if (hd.bpp == 24) v = row[x * 3] | row[x * 3 + 1] << 8 | row[x * 3 + 2] << 16;
            else v = u32(row + x * 4);
            uint32_t a = alpha.get(v, 255);
            any_alpha |= a != 0;
            dst[x] = red.get(v, 0) << 24 | green.get(v, 0) << 16 | blue.get(v, 0) << 8 | a;
        }
    }
    // An alpha mask whose bits are all zero is a writer that left them unset.
    if (alpha.mask && !any_alpha)
        for (uint32_t& v : out->px) v |= 0xFF;
    return NAPI_WIN_OK;
}

}  // namespace

const PictureFormat PICTURE_BMP = {"BMP", sniff, size, decode};
