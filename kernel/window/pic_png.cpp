// PNG files through libpng's simplified reading calls (every colour type and
// depth, palettes and transparency), loaded on first use.
#include "window/pic_decode.h"

#include "window/dynload.h"

#include <png.h>
#include <wincalls.h>

#include <cstring>

namespace {

#define PNG_FUNCTIONS(F) F(png_image_begin_read_from_memory) F(png_image_finish_read) F(png_image_free)
PICTURE_LIBRARY(PngLib, png_lib, "libpng16.so.16", "PNG", PNG_FUNCTIONS)

// Reads the header into img; false (img freed) when it is not a sound PNG.
bool begin(const PngLib* png, png_image* img, const unsigned char* b, size_t n) {
    *img = png_image();
    img->version = PNG_IMAGE_VERSION;
    if (png->png_image_begin_read_from_memory(img, b, n)) return true;
    png->png_image_free(img);
    return false;
}

bool sniff(const unsigned char* b, size_t n) { return n >= 8 && !memcmp(b, "\x89PNG\r\n\x1a\n", 8); }

int64_t size(const unsigned char* b, size_t n, uint32_t* w, uint32_t* h) {
    const PngLib* png = png_lib();
    png_image img;
    if (!png || !begin(png, &img, b, n)) return NAPI_WIN_BAD_FORMAT;
    *w = img.width, *h = img.height;
    png->png_image_free(&img);
    return NAPI_WIN_OK;
}

int64_t decode(const unsigned char* b, size_t n, Canvas* out) {
    const PngLib* png = png_lib();
    png_image img;
    if (!png || !begin(png, &img, b, n)) return NAPI_WIN_BAD_FORMAT;
    if (img.width != (uint32_t)out->w || img.height != (uint32_t)out->h) {
        png->png_image_free(&img);
        return NAPI_WIN_BAD_FORMAT;
    }
    img.format = PNG_FORMAT_RGBA;
    img.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;  // 16-bit samples without a gamma are sRGB, like 8-bit ones
    // Frees img on success and failure alike.
    if (!png->png_image_finish_read(&img, nullptr, out->px.data(), (png_int_32)img.width * 4, nullptr))
        return NAPI_WIN_BAD_FORMAT;
    rgba_bytes_to_words(out);
    return NAPI_WIN_OK;
}

}  // namespace

const PictureFormat PICTURE_PNG = {"PNG", sniff, size, decode};
