// Binary PNM files: P5 (grey) and P6 (RGB), with a largest sample value
// (maxval) of 1 to 65535: one byte a sample below 256, else two (high byte
// first). Samples are scaled to 0..255; one above maxval reads as 255.
#include "window/pic_decode.h"

#include <wincalls.h>

namespace {

struct Header {
    uint64_t w = 0, h = 0, maxval = 0, channels = 0, data = 0;  // data: where the samples start
};

// The header: magic, width, height, maxval, separated by white space and
// comments (# to the end of the line), then one white-space byte.
int64_t read_header(const unsigned char* b, size_t n, Header* hd) {
    hd->channels = b[1] == '5' ? 1 : 3;
    size_t i = 2;
    uint64_t* fields[3] = {&hd->w, &hd->h, &hd->maxval};
    for (uint64_t* f : fields) {
        bool space = false;
        while (i < n && (b[i] == ' ' || b[i] == '\t' || b[i] == '\n' || b[i] == '\r' || b[i] == '#')) {
            space = true;
            if (b[i] == '#')
                while (i < n && b[i] != '\n') i++;
            else i++;
        }
        if (!space || i >= n || b[i] < '0' || b[i] > '9') return NAPI_WIN_BAD_FORMAT;
        for (*f = 0; i < n && b[i] >= '0' && b[i] <= '9'; i++) {
            *f = *f * 10 + (b[i] - '0');
            if (*f > 0xFFFFFFFF) return NAPI_WIN_BAD_FORMAT;
        }
    }
    if (i >= n || !(b[i] == ' ' || b[i] == '\t' || b[i] == '\n' || b[i] == '\r')) return NAPI_WIN_BAD_FORMAT;
    if (hd->maxval == 0 || hd->maxval > 65535) return NAPI_WIN_BAD_FORMAT;
    hd->data = i + 1;
    return NAPI_WIN_OK;
}

bool sniff(const unsigned char* b, size_t n) { return n >= 3 && b[0] == 'P' && (b[1] == '5' || b[1] == '6'); }

int64_t size(const unsigned char* b, size_t n, uint32_t* w, uint32_t* h) {
    Header hd;
    int64_t r = read_header(b, n, &hd);
    if (r == NAPI_WIN_OK) *w = (uint32_t)hd.w, *h = (uint32_t)hd.h;
    return r;
}

int64_t decode(const unsigned char* b, size_t n, Canvas* out) {
    Header hd;
    int64_t r = read_header(b, n, &hd);
    if (r != NAPI_WIN_OK) return r;
    uint64_t bytes = hd.maxval > 255 ? 2 : 1, count = hd.w * hd.h * hd.channels;
    if (count > (n - hd.data) / bytes) return NAPI_WIN_BAD_FORMAT;  // cut short
    const unsigned char* s = b + hd.data;
    auto sample = [&] {
        uint64_t v = bytes == 2 ? (uint64_t)s[0] << 8 | s[1] : s[0];
        s += bytes;
        return (uint32_t)(v >= hd.maxval ? 255 : (v * 255 + hd.maxval / 2) / hd.maxval);
    };
    for (uint32_t& px : out->px) {
        uint32_t red = sample(), green = red, blue = red;
        if (hd.channels == 3) green = sample(), blue = sample();
        px = red << 24 | green << 16 | blue << 8 | 0xFF;
    }
    return NAPI_WIN_OK;
}

}  // namespace

const PictureFormat PICTURE_PNM = {"PNM", sniff, size, decode};
