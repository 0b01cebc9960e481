// GIF files through giflib, loaded on first use: the first frame, placed on
// the logical screen, with its transparent colour. The frame is read a row
// at a time, so a frame larger than the screen costs no more memory; it is
// held to the pictures' pixel limit all the same.
#include "window/pic_decode.h"

#include "window/dynload.h"

#include <gif_lib.h>
#include <wincalls.h>

#include <cstring>
#include <vector>

namespace {

// clang-format off
#define GIF_FUNCTIONS(F) F(DGifOpen) F(DGifCloseFile) F(DGifGetRecordType) F(DGifGetExtension) \
    F(DGifGetExtensionNext) F(DGifExtensionToGCB) F(DGifGetImageDesc) F(DGifGetLine)
// clang-format on
PICTURE_LIBRARY(GifLib, gif_lib, "libgif.so.7", "GIF", GIF_FUNCTIONS)

struct Input {
    const unsigned char* b;
    size_t n, at;
};

int read_input(GifFileType* g, GifByteType* dst, int len) {
    auto* in = (Input*)g->UserData;
    size_t k = std::min((size_t)std::max(len, 0), in->n - in->at);
    memcpy(dst, in->b + in->at, k);
    in->at += k;
    return (int)k;
}

// An open file (its screen descriptor read), closed at the end of the scope.
struct GifFile {
    const GifLib* lib;
    Input in;
    GifFileType* g = nullptr;
    GifFile(const GifLib* l, const unsigned char* b, size_t n) : lib(l), in{b, n, 0} {
        int err;
        if (lib) g = lib->DGifOpen(&in, read_input, &err);
    }
    ~GifFile() {
        int err;
        if (g) lib->DGifCloseFile(g, &err);
    }
};

// Rows of an interlaced frame come in four passes.
constexpr int PASS_START[4] = {0, 4, 2, 1}, PASS_STEP[4] = {8, 8, 4, 2};

bool sniff(const unsigned char* b, size_t n) { return n >= 6 && (!memcmp(b, "GIF87a", 6) || !memcmp(b, "GIF89a", 6)); }

int64_t size(const unsigned char* b, size_t n, uint32_t* w, uint32_t* h) {
    GifFile f(gif_lib(), b, n);
    if (!f.g || f.g->SWidth <= 0 || f.g->SHeight <= 0) return NAPI_WIN_BAD_FORMAT;
    *w = (uint32_t)f.g->SWidth, *h = (uint32_t)f.g->SHeight;
    return NAPI_WIN_OK;
}

// The rows of the first frame into out, clipped to the screen.
int64_t read_frame(GifFile& f, int transparent, Canvas* out) {
    GifFileType* g = f.g;
    if (f.lib->DGifGetImageDesc(g) == GIF_ERROR) return NAPI_WIN_BAD_FORMAT;
    const GifImageDesc& d = g->Image;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : g->SColorMap;
    if (!map || d.Width < 0 || d.Height < 0 || d.Left < 0 || d.Top < 0) return NAPI_WIN_BAD_FORMAT;
    // The frame's rows are read even where they fall off the screen: its size
    // is held to the pictures' limit so that the work stays bounded.
    if ((uint64_t)d.Width * d.Height > MAX_PICTURE_PIXELS) return NAPI_WIN_NO_MEMORY;
    std::vector<GifPixelType> line((size_t)d.Width + 1);
    int passes = d.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; pass++)
        for (int row = d.Interlace ? PASS_START[pass] : 0; row < d.Height; row += d.Interlace ? PASS_STEP[pass] : 1) {
            if (f.lib->DGifGetLine(g, line.data(), d.Width) == GIF_ERROR) return NAPI_WIN_BAD_FORMAT;
            int64_t y = (int64_t)d.Top + row;
            if (y >= out->h) continue;
            uint32_t* dst = out->row((int)y);
            for (int x = 0; x < d.Width && (int64_t)d.Left + x < out->w; x++) {
                int index = line[x];
                if (index == transparent) continue;
                uint32_t c = 0x000000FF;  // an index past the colour map: black
                if (index < map->ColorCount) {
                    const GifColorType& e = map->Colors[index];
                    c = (uint32_t)e.Red << 24 | (uint32_t)e.Green << 16 | (uint32_t)e.Blue << 8 | 0xFF;
                }
                dst[d.Left + x] = c;
            }
        }
    return NAPI_WIN_OK;
}

int64_t decode(const unsigned char* b, size_t n, Canvas* out) {
    GifFile f(gif_lib(), b, n);
    if (!f.g || f.g->SWidth != out->w || f.g->SHeight != out->h) return NAPI_WIN_BAD_FORMAT;
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type;
        if (f.lib->DGifGetRecordType(f.g, &type) == GIF_ERROR) return NAPI_WIN_BAD_FORMAT;
        if (type == IMAGE_DESC_RECORD_TYPE) return read_frame(f, transparent, out);
        if (type != EXTENSION_RECORD_TYPE) return NAPI_WIN_BAD_FORMAT;  // the end, with no frame
        int code;
        GifByteType* ext = nullptr;
        if (f.lib->DGifGetExtension(f.g, &code, &ext) == GIF_ERROR) return NAPI_WIN_BAD_FORMAT;
        GraphicsControlBlock gcb;
        if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 &&
            f.lib->DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
            transparent = gcb.TransparentColor;
        while (ext)
            if (f.lib->DGifGetExtensionNext(f.g, &ext) == GIF_ERROR) return NAPI_WIN_BAD_FORMAT;
    }
}

}  // namespace

const PictureFormat PICTURE_GIF = {"GIF", sniff, size, decode};
