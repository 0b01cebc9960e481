// Pictures: files read inside the Norvane root (decoded by pic_decode.cpp),
// scaled with stb_image_resize, SVG documents rendered with librsvg, PNG
// written with stb_image_write. librsvg is loaded the first time an SVG is drawn.
#include "core/options.h"
#include "host/file.h"
#include "host/root.h"
#include "host/message.h"
#include "window/win_core.h"
#include "supervisor/supervisor.h"
#include "window/win_dynlib.h"

#include <stb/stb_image_resize.h>
#include <stb/stb_image_write.h>

#include <wincalls.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace {

constexpr off_t MAX_FILE = 64 << 20;

std::vector<unsigned char> to_bytes(const Canvas& p) {
    std::vector<unsigned char> b(p.px.size() * 4);
    for (size_t i = 0; i < p.px.size(); i++)
        for (int c = 0; c < 4; c++) b[i * 4 + c] = (unsigned char)(p.px[i] >> (24 - 8 * c));
    return b;
}

void from_bytes(const unsigned char* b, int w, int h, Canvas* out) {
    out->resize(w, h, 0);
    for (size_t i = 0; i < out->px.size(); i++)
        out->px[i] =
            (uint32_t)b[i * 4] << 24 | (uint32_t)b[i * 4 + 1] << 16 | (uint32_t)b[i * 4 + 2] << 8 | b[i * 4 + 3];
}

// librsvg, or null (said once on stderr) when it cannot be loaded: SVG
// documents are then not understood.
const SvgLib* svg_library() {
    std::string why;
    const SvgLib* svg = svg_lib(&why);
    static std::once_flag said;
    if (!svg) std::call_once(said, [&] { say("cannot draw SVG: %s", why.c_str()); });
    return svg;
}

}  // namespace

int64_t read_root_file(const char* path, std::string* data) {
    if (!path) return NAPI_WIN_BAD_ARGUMENT;
    int fd = root_open(path, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return NAPI_WIN_NO_FILE;
    int r = read_whole(fd, data, MAX_FILE);  // a file that shrank meanwhile is read as it is now
    close(fd);
    return r == -EINVAL ? NAPI_WIN_NO_FILE : r == -EFBIG ? NAPI_WIN_NO_MEMORY : NAPI_WIN_OK;
}

int64_t scale_picture(const Canvas& src, int w, int h, Canvas* out) {
    try {
        if (src.w == w && src.h == h) {
            *out = src;
            return NAPI_WIN_OK;
        }
        std::vector<unsigned char> in = to_bytes(src), res((size_t)w * h * 4);
        if (!stbir_resize_uint8_generic(in.data(), src.w, src.h, 0, res.data(), w, h, 0, 4, 3, 0, STBIR_EDGE_CLAMP,
                                        STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR, nullptr))
            return NAPI_WIN_NO_MEMORY;
        from_bytes(res.data(), w, h, out);
        return NAPI_WIN_OK;
    } catch (const std::bad_alloc&) {
        return NAPI_WIN_NO_MEMORY;
    }
}

int64_t render_svg(const std::string& text, uint32_t width, Canvas* out) {
    if (width == 0 || width > (uint32_t)MAX_SIDE) return NAPI_WIN_BAD_ARGUMENT;
    const SvgLib* svg = svg_library();
    if (!svg) return NAPI_WIN_BAD_FORMAT;
    GError* err = nullptr;
    RsvgHandle* doc = svg->rsvg_handle_new_from_data((const guint8*)text.data(), text.size(), &err);
    if (!doc) {
        svg->g_clear_error(&err);
        return NAPI_WIN_BAD_FORMAT;
    }
    // The document's proportions: its size, else its view box, else square.
    double dw = 0, dh = 0;
    if (!svg->rsvg_handle_get_intrinsic_size_in_pixels(doc, &dw, &dh) || dw <= 0 || dh <= 0) {
        gboolean has_w, has_h, has_box;
        RsvgLength lw, lh;
        RsvgRectangle box;
        svg->rsvg_handle_get_intrinsic_dimensions(doc, &has_w, &lw, &has_h, &lh, &has_box, &box);
        if (has_box && box.width > 0 && box.height > 0) dw = box.width, dh = box.height;
        else dw = dh = 1;
    }
    double fh = std::round(width * dh / dw);
    if (!(fh <= MAX_SIDE)) {
        svg->g_object_unref(doc);
        return NAPI_WIN_NO_MEMORY;
    }
    int height = std::max(1, (int)fh);
    cairo_surface_t* surf = svg->cairo_image_surface_create(CAIRO_FORMAT_ARGB32, (int)width, height);
    cairo_t* cr = svg->cairo_create(surf);
    RsvgRectangle viewport = {0, 0, (double)width, (double)height};
    bool ok = svg->rsvg_handle_render_document(doc, cr, &viewport, &err);
    svg->g_clear_error(&err);
    svg->cairo_destroy(cr);
    svg->cairo_surface_flush(surf);
    int64_t r = NAPI_WIN_BAD_FORMAT;
    if (ok) {
        // Cairo keeps premultiplied 0xAARRGGBB; pixmaps hold straight 0xRRGGBBAA.
        out->resize((int)width, height, 0);
        const unsigned char* data = svg->cairo_image_surface_get_data(surf);
        int stride = svg->cairo_image_surface_get_stride(surf);
        for (int y = 0; y < height; y++) {
            const uint32_t* row = (const uint32_t*)(data + (size_t)y * stride);
            for (int x = 0; x < (int)width; x++) {
                uint32_t v = row[x], a = v >> 24, c = 0;
                if (a)
                    for (int shift = 16; shift >= 0; shift -= 8)
                        c = c << 8 | std::min<uint32_t>(255, (((v >> shift) & 0xFF) * 255 + a / 2) / a);
                out->row(y)[x] = c << 8 | a;
            }
        }
        r = height;
    }
    svg->cairo_surface_destroy(surf);
    svg->g_object_unref(doc);
    return r;
}

// Under a supervisor the PNG bytes go to it, which writes the file (the run
// cannot write outside its root); else written beside it and renamed over it.
bool write_png(const std::string& path, const Canvas& p) {
    std::vector<unsigned char> b = to_bytes(p);
    if (g_opt.supervised) {
        std::vector<unsigned char> png;
        auto add = [](void* to, void* data, int n) {
            auto* v = (std::vector<unsigned char>*)to;
            v->insert(v->end(), (unsigned char*)data, (unsigned char*)data + n);
        };
        if (!stbi_write_png_to_func(add, &png, p.w, p.h, 4, b.data(), p.w * 4)) return false;
        int e = send_screenshot(path, png.data(), png.size());
        errno = -e;
        return e == 0;
    }
    std::string tmp = path + ".part";
    if (!stbi_write_png(tmp.c_str(), p.w, p.h, 4, b.data(), p.w * 4)) return false;
    return rename(tmp.c_str(), path.c_str()) == 0;
}
