// JPEG files through libjpeg-turbo's TurboJPEG calls (baseline and
// progressive; grey, YCbCr and RGB), loaded on first use. A warning (data
// cut short or damaged) is an error, and a progressive file may hold only a
// bounded number of scans.
#include "window/pic_decode.h"

#include "window/dynload.h"

#include <turbojpeg.h>
#include <wincalls.h>

namespace {

#define JPEG_FUNCTIONS(F) F(tjInitDecompress) F(tjDecompressHeader3) F(tjDecompress2) F(tjDestroy)
PICTURE_LIBRARY(JpegLib, jpeg_lib, "libturbojpeg.so.0", "JPEG", JPEG_FUNCTIONS)

// A decompressor, destroyed at the end of the scope.
struct Decompressor {
    const JpegLib* lib;
    tjhandle tj;
    explicit Decompressor(const JpegLib* l) : lib(l), tj(l ? l->tjInitDecompress() : nullptr) {}
    ~Decompressor() {
        if (tj) lib->tjDestroy(tj);
    }
    bool header(const unsigned char* b, size_t n, int* w, int* h) {
        int subsamp, colorspace;
        return tj && n <= 0xFFFFFFFF &&
               lib->tjDecompressHeader3(tj, b, (unsigned long)n, w, h, &subsamp, &colorspace) == 0;
    }
};

bool sniff(const unsigned char* b, size_t n) { return n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

int64_t size(const unsigned char* b, size_t n, uint32_t* w, uint32_t* h) {
    Decompressor d(jpeg_lib());
    int jw, jh;
    if (!d.header(b, n, &jw, &jh) || jw <= 0 || jh <= 0) return NAPI_WIN_BAD_FORMAT;
    *w = (uint32_t)jw, *h = (uint32_t)jh;
    return NAPI_WIN_OK;
}

int64_t decode(const unsigned char* b, size_t n, Canvas* out) {
    Decompressor d(jpeg_lib());
    int w, h;
    if (!d.header(b, n, &w, &h) || w != out->w || h != out->h) return NAPI_WIN_BAD_FORMAT;
    if (d.lib->tjDecompress2(d.tj, b, (unsigned long)n, (unsigned char*)out->px.data(), w, w * 4, h, TJPF_RGBA,
                             TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0)
        return NAPI_WIN_BAD_FORMAT;
    rgba_bytes_to_words(out);
    return NAPI_WIN_OK;
}

}  // namespace

const PictureFormat PICTURE_JPEG = {"JPEG", sniff, size, decode};
