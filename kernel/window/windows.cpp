// Window services: windows, drawing, text, pictures, pixel buffers, buttons
// and right-button menus. Each window keeps its pixels in norvane-run; a
// refresh shows them (live with --display); --screenshot writes them as PNG.
#include "core/guestmem.h"
#include "host/message.h"
#include "core/image.h"
#include "core/options.h"
#include "window/hooks.h"
#include "window/pic_decode.h"
#include "core/service.h"
#include "window/win_core.h"

#include <sysno.h>
#include <wincalls.h>

#include <pthread.h>
#include <immintrin.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

std::mutex g_win_mu;
std::map<uint64_t, std::unique_ptr<Win>> g_windows;

Win* find_window(uint64_t handle) {
    auto it = g_windows.find(handle);
    return it == g_windows.end() ? nullptr : it->second.get();
}

namespace {

constexpr size_t MAX_WINDOWS = 64, MAX_BUTTONS = 256, MAX_MENU = 64, MAX_LABEL = 1024, MAX_TEXT = 1 << 16,
                 MAX_PATH = 4096, MAX_SVG = 16 << 20;
constexpr uint64_t MAX_BUFFER = 1 << 26;  // pixels in one buffer call
// The pixels all open windows keep (surfaces, shown copies, icons), in bytes.
constexpr uint64_t MAX_PIXEL_BYTES = 1ull << 30;
uint64_t g_next_handle = 1;

using Lock = std::lock_guard<std::mutex>;

// A process forked from a program that has windows has none: they, the live
// display and the input thread stay with the parent. Its calls on them get
// NAPI_WIN_BAD_HANDLE, a new window is refused and it writes no screenshots;
// everything else works as in any process.
bool g_forked;

void forked_child() {
    if (g_next_handle == 1 && !display_on()) return;  // never had windows: nothing to give up
    new (&g_win_mu) std::mutex;                       // the lock may have been held by a thread that did not come along
    for (auto& entry : g_windows) (void)entry.second.release();  // the parent's, not freed here
    g_windows.clear();
    g_forked = true;
}

// The program's pointers are never trusted: texts and records are copied in
// and results copied out with the checked guest-memory calls.
bool text_arg(uint64_t p, std::string* out, size_t max) { return p && guest_text((const char*)p, out, max) == 0; }
template <class T>
bool put(uint64_t p, T v) {
    return p && guest_write((void*)p, &v, sizeof v) == 0;
}

// Coordinates are unsigned 32-bit; anything past the largest window is simply off it.
int64_t coord(uint64_t v) { return (int64_t)(uint32_t)v; }

// What the window shows, written as PNG to path; false after a message.
bool write_shown(Win& w, const std::string& path) {
    Canvas out;
    compose(w, out);
    if (write_png(path, out)) return true;
    say("cannot write the screenshot %s: %s", path.c_str(), strerror(errno));
    return false;
}

// Runs fn(window) under the window lock; NAPI_WIN_BAD_HANDLE when no open
// window has this handle.
template <class F>
int64_t with_window(uint64_t handle, F fn) {
    Lock l(g_win_mu);
    Win* w = find_window(handle);
    if (!w) return NAPI_WIN_BAD_HANDLE;
    return fn(*w);
}

// --- windows ------------------------------------------------------------

// Bytes of pixels the open windows keep; caller holds g_win_mu.
uint64_t kept_pixel_bytes() {
    uint64_t n = 0;
    for (auto& entry : g_windows) {
        const Win& w = *entry.second;
        n += (w.surface.px.size() + w.shown.px.size() + w.icon.px.size()) * sizeof(uint32_t) + w.surface.rgb.capacity() +
             w.shown.rgb.capacity();
    }
    return n;
}

WinCode create_window(GuestPtr<HDLE> handle_out, GuestPtr<const NWINDOW> info) {
    NWINDOW nw;
    std::string title;
    if (!handle_out || !info || guest_read(&nw, info.p, sizeof nw) != 0 || nw.width == 0 || nw.height == 0 ||
        (nw.title && !text_arg((uint64_t)nw.title, &title, MAX_LABEL)))
        return NAPI_WIN_BAD_ARGUMENT;
    if (nw.width > (UINT32)MAX_SIDE || nw.height > (UINT32)MAX_SIDE) return NAPI_WIN_NO_MEMORY;
    if (g_forked) {
        static std::once_flag told;
        std::call_once(told, [] { say("a process forked from a window program cannot open windows"); });
        return NAPI_WIN_BAD_ARGUMENT;
    }
    {
        Lock l(g_win_mu);
        // Two copies of the pixels, the surface drawn on and what is shown,
        // when something can look at the latter.
        bool keep_shown = pictures_seen();
        uint64_t bytes = (keep_shown ? 2 : 1) * sizeof(uint32_t) * (uint64_t)nw.width * nw.height;
        if (g_windows.size() >= MAX_WINDOWS || kept_pixel_bytes() + bytes > MAX_PIXEL_BYTES) return NAPI_WIN_NO_MEMORY;
        auto w = std::make_unique<Win>();
        w->title = title;
        w->sets = nw.sets;
        w->surface.resize((int)nw.width, (int)nw.height, WHITE);
        w->keep_shown = keep_shown;
        if (keep_shown) w->shown = w->surface;
        // The handle reaches the program only once the window is made.
        w->handle = g_next_handle;
        if (!put<HDLE>((uint64_t)handle_out.p, w->handle)) return NAPI_WIN_BAD_ARGUMENT;
        g_next_handle++;
        uint64_t h = w->handle;
        g_windows[h] = std::move(w);
        if (display_on()) display_create(h);
    }
    events_start();
    return NAPI_WIN_OK;
}

WinCode set_title(uint64_t handle, GuestStr text) {
    std::string title;
    if (!text_arg((uint64_t)text.p, &title, MAX_LABEL)) return NAPI_WIN_BAD_ARGUMENT;
    return with_window(handle, [&](Win& w) {
        w.title = title;
        display_title(w.handle);
        return NAPI_WIN_OK;
    });
}

WinCode close_window(uint64_t handle) {
    return with_window(handle, [&](Win&) { return close_window_locked(handle), NAPI_WIN_OK; });
}

// Reads the picture file whose path the program gave at p.
int64_t read_picture_file(GuestStr p, std::string* data) {
    std::string path;
    if (!text_arg((uint64_t)p.p, &path, MAX_PATH)) return NAPI_WIN_BAD_ARGUMENT;
    return read_root_file(path.c_str(), data);
}

// Reads and decodes the picture file whose path the program gave at p.
int64_t load_picture(GuestStr p, Canvas* out) {
    std::string data;
    int64_t r = read_picture_file(p, &data);
    return r == NAPI_WIN_OK ? decode_picture(data, out) : r;
}

WinCode set_icon(uint64_t handle, GuestStr path) {
    Canvas icon;
    int64_t r = load_picture(path, &icon);
    return with_window(handle, [&](Win& w) {
        if (r != NAPI_WIN_OK) return r;
        if (kept_pixel_bytes() - w.icon.px.size() * sizeof(uint32_t) + icon.px.size() * sizeof(uint32_t) >
            MAX_PIXEL_BYTES)
            return (int64_t)NAPI_WIN_NO_MEMORY;
        w.icon = std::move(icon);
        display_title(w.handle);
        return (int64_t)NAPI_WIN_OK;
    });
}

WinCode get_window_size(uint64_t handle, GuestPtr<UINT64> width, GuestPtr<UINT64> height) {
    return with_window(handle, [&](Win& w) {
        return put<UINT64>((uint64_t)width.p, (UINT64)w.surface.w) &&
                       put<UINT64>((uint64_t)height.p, (UINT64)w.surface.h)
                   ? NAPI_WIN_OK
                   : NAPI_WIN_BAD_ARGUMENT;
    });
}

WinCode set_processor(uint64_t handle, Bits fn) {
    // Only code of the program can be called: anything else would crash here.
    uint64_t lo = g_image.text_hi ? g_image.text_lo : g_image.lo, hi = g_image.text_hi ? g_image.text_hi : g_image.hi;
    if (fn.v && !(fn.v >= lo && fn.v < hi)) return NAPI_WIN_BAD_ARGUMENT;
    return with_window(handle, [&](Win& w) {
        w.processor = fn.v;
        if (fn.v) post_input({InputKind::Registered, w.handle});
        return NAPI_WIN_OK;
    });
}

WinCode refresh(uint64_t handle) {
    return with_window(handle, [&](Win& w) {
        w.refreshed();
        window_shown_changed(w);
        return NAPI_WIN_OK;
    });
}

WinCode refresh_part(uint64_t handle, uint64_t ax1, uint64_t ay1, uint64_t ax2, uint64_t ay2) {
    return with_window(handle, [&](Win& w) {
        int64_t x1 = coord(ax1), y1 = coord(ay1), x2 = coord(ax2), y2 = coord(ay2);
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
        x2 = std::min<int64_t>(x2, w.surface.w - 1), y2 = std::min<int64_t>(y2, w.surface.h - 1);
        if (!w.shown_is_surface && x1 <= x2) {
            Canvas& drawn = w.pixels();
            w.shown.settle();
            for (int64_t y = y1; y <= y2; y++)
                memcpy(w.shown.row((int)y) + x1, drawn.row((int)y) + x1, (size_t)(x2 - x1 + 1) * 4);
        }
        window_shown_changed(w);
        return NAPI_WIN_OK;
    });
}

// --- drawing ------------------------------------------------------------

// Runs draw(surface) on the window named by handle.
template <class F>
int64_t on_surface(uint64_t handle, F draw) {
    return with_window(handle, [&](Win& w) {
        w.before_drawing();
        return draw(w.pixels());
    });
}

WinCode draw_point(uint64_t handle, uint64_t x, uint64_t y, Bits color) {
    return on_surface(handle, [&](Canvas& p) { return blend_pixel(p, coord(x), coord(y), (uint32_t)color.v), 0; });
}

WinCode draw_line_svc(uint64_t handle, uint64_t x1, uint64_t y1, uint64_t x2, uint64_t y2, Bits color) {
    return on_surface(handle, [&](Canvas& p) {
        return draw_line(p, coord(x1), coord(y1), coord(x2), coord(y2), (uint32_t)color.v), 0;
    });
}

WinCode draw_rect_svc(uint64_t handle, uint64_t x1, uint64_t y1, uint64_t x2, uint64_t y2, Bits color) {
    return on_surface(handle, [&](Canvas& p) {
        return draw_rect(p, coord(x1), coord(y1), coord(x2), coord(y2), (uint32_t)color.v, false), 0;
    });
}

WinCode fill_rect_svc(uint64_t handle, uint64_t x1, uint64_t y1, uint64_t x2, uint64_t y2, Bits color) {
    return on_surface(handle, [&](Canvas& p) {
        return draw_rect(p, coord(x1), coord(y1), coord(x2), coord(y2), (uint32_t)color.v, true), 0;
    });
}

// Also the fixed-size call, whose y and size the runtime has already set.
WinCode draw_text_svc(uint64_t handle, uint64_t x, uint64_t y, GuestStr text_arg_p, uint64_t size, Bits color) {
    std::string text;
    if (!text_arg((uint64_t)text_arg_p.p, &text, MAX_TEXT)) return NAPI_WIN_BAD_ARGUMENT;
    return on_surface(handle, [&](Canvas& p) {
        int64_t r = draw_text(p, coord(x), coord(y), text.c_str(), (uint32_t)size, (uint32_t)color.v);
        return r < 0 ? r : 0;
    });
}

// The position is x << 32 | y; the drawn width goes to width_out.
WinCode draw_text_width_svc(uint64_t handle, Bits xy, GuestStr text_p, uint64_t size, Bits color,
                            GuestPtr<UINT32> width_out) {
    std::string text;
    int64_t r = NAPI_WIN_BAD_ARGUMENT;
    if (text_arg((uint64_t)text_p.p, &text, MAX_TEXT))
        r = on_surface(handle, [&](Canvas& p) {
            return draw_text(p, coord(xy.v >> 32), coord(xy.v), text.c_str(), (uint32_t)size, (uint32_t)color.v);
        });
    if (width_out && !put<UINT32>((uint64_t)width_out.p, r < 0 ? 0 : (UINT32)std::min<int64_t>(r, UINT32_MAX)))
        return NAPI_WIN_BAD_ARGUMENT;
    return r < 0 ? r : 0;
}

// The width in pixels; 0 for a text that cannot be read.
Value text_width_svc(GuestStr text_p, uint64_t size) {
    std::string text;
    if (!text_arg((uint64_t)text_p.p, &text, MAX_TEXT)) return 0;
    Lock l(g_win_mu);
    return text_width(text.c_str(), (uint32_t)size);
}

WinCode draw_svg_svc(uint64_t handle, uint64_t x, uint64_t y, uint64_t width, GuestStr doc_p, uint64_t transparent) {
    Canvas pic;
    std::string doc;
    int64_t r = text_arg((uint64_t)doc_p.p, &doc, MAX_SVG) ? render_svg(doc, (uint32_t)width, &pic)
                                                           : (int64_t)NAPI_WIN_BAD_ARGUMENT;
    return on_surface(handle, [&](Canvas& p) {
        if (r < 0) return r;
        if (!transparent) draw_rect(p, coord(x), coord(y), coord(x) + pic.w - 1, coord(y) + pic.h - 1, WHITE, true);
        blit(p, coord(x), coord(y), pic);
        return r;
    });
}

WinCode draw_fa_svc(uint64_t handle, uint64_t x, uint64_t y, uint64_t width, GuestStr name_p, uint64_t transparent) {
    std::string name;
    if (!text_arg((uint64_t)name_p.p, &name, MAX_LABEL)) return NAPI_WIN_BAD_ARGUMENT;
    return on_surface(handle, [&](Canvas& p) {
        return draw_named_graphic(p, coord(x), coord(y), (uint32_t)width, name, transparent != 0);
    });
}

// The picture scaled into the rectangle (a side of 0: the picture's own).
WinCode draw_picture_svc(uint64_t handle, uint64_t x, uint64_t y, uint64_t width, uint64_t height, GuestStr path) {
    uint32_t w = (uint32_t)width, h = (uint32_t)height;
    if (w > (uint32_t)MAX_SIDE || h > (uint32_t)MAX_SIDE) return NAPI_WIN_NO_MEMORY;
    Canvas pic, scaled;
    int64_t r = load_picture(path, &pic);
    if (r == NAPI_WIN_OK) {
        int sw = w ? (int)w : pic.w, sh = h ? (int)h : pic.h;
        r = (uint64_t)sw * sh > MAX_PICTURE_PIXELS ? (int64_t)NAPI_WIN_NO_MEMORY : scale_picture(pic, sw, sh, &scaled);
    }
    return on_surface(handle, [&](Canvas& p) {
        if (r == NAPI_WIN_OK) blit(p, coord(x), coord(y), scaled);
        return r;
    });
}

// The size from the picture's header: nothing is decoded.
WinCode picture_size_svc(GuestPtr<UINT32> width, GuestPtr<UINT32> height, GuestStr path) {
    std::string data;
    uint32_t w = 0, h = 0;
    int64_t r = read_picture_file(path, &data);
    if (r == NAPI_WIN_OK) r = picture_size(data, &w, &h);
    if (!put<UINT32>((uint64_t)width.p, w) || !put<UINT32>((uint64_t)height.p, h)) return NAPI_WIN_BAD_ARGUMENT;
    return r;
}

// --- pixel buffers --------------------------------------------------------
//
// A buffer call moves whole rows between the program's buffer and the
// window's pixels, converting on the way: the buffer is not copied first and
// nothing is called per pixel. A pixel 0xRRGGBBAA lies in memory as the bytes
// AA BB GG RR, so a byte swap turns the program's R G B (A) bytes into it
// and back; one shuffle converts eight pixels with AVX2, four with SSSE3.
// Rows that lie back to back in both (the window's full width) go as one run.

// A rectangle of a window and the program's buffer of its pixels.
struct PixelRect {
    int64_t x, y;     // top left in the window (coordinates are never negative)
    uint64_t w, h;    // the buffer's width and height
    uint64_t buffer;  // the program's buffer
};

PixelRect pixel_rect(uint64_t x, uint64_t y, uint64_t w, uint64_t h, Bits buffer) {
    return {coord(x), coord(y), (uint32_t)w, (uint32_t)h, buffer.v};
}

// The columns [x0, x1) and rows [y0, y1) of the window that the rectangle
// covers; empty when x0 >= x1 or y0 >= y1.
struct Span {
    int64_t x0, x1, y0, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};
Span inside(const Canvas& p, const PixelRect& r) {
    return {r.x, std::min<int64_t>(r.x + (int64_t)r.w, p.w), r.y, std::min<int64_t>(r.y + (int64_t)r.h, p.h)};
}

inline uint32_t load32(const uint8_t* s) {
    uint32_t v;
    memcpy(&v, s, 4);
    return v;
}
inline void store32(uint8_t* d, uint32_t v) { memcpy(d, &v, 4); }

bool has_ssse3() {
    static const bool yes = __builtin_cpu_supports("ssse3");
    return yes;
}
bool has_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

// n NCOLORs (R G B) into opaque window pixels: with AVX2 eight at a time
// (two 12-byte groups, one in each half of the register), with SSSE3 four,
// while every 16-byte load stays inside the row's bytes; the last pixel is
// read by bytes.
inline uint32_t rgb_pixel(const uint8_t* s) {
    return (uint32_t)s[0] << 24 | (uint32_t)s[1] << 16 | (uint32_t)s[2] << 8 | 0xFF;
}
__attribute__((target("avx2"))) size_t rgb_in_avx2(uint32_t* d, const uint8_t* s, size_t n) {
    const __m256i order = _mm256_setr_epi8(-1, 2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9,  //
                                           -1, 2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9);
    const __m256i alpha = _mm256_set1_epi32(0xFF);
    size_t i = 0;
    for (; 3 * i + 28 <= 3 * n; i += 8) {
        __m256i v = _mm256_loadu2_m128i((const __m128i*)(s + 3 * i + 12), (const __m128i*)(s + 3 * i));
        _mm256_storeu_si256((__m256i*)(d + i), _mm256_or_si256(_mm256_shuffle_epi8(v, order), alpha));
    }
    return i;
}
__attribute__((target("ssse3"))) size_t rgb_in_ssse3(uint32_t* d, const uint8_t* s, size_t n) {
    const __m128i order = _mm_setr_epi8(-1, 2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9);
    const __m128i alpha = _mm_set1_epi32(0xFF);
    size_t i = 0;
    for (; 3 * i + 16 <= 3 * n; i += 4) {
        __m128i v = _mm_loadu_si128((const __m128i*)(s + 3 * i));
        _mm_storeu_si128((__m128i*)(d + i), _mm_or_si128(_mm_shuffle_epi8(v, order), alpha));
    }
    return i;
}
void rgb_in(uint32_t* d, const uint8_t* s, size_t n) {
    size_t i = has_avx2() ? rgb_in_avx2(d, s, n) : has_ssse3() ? rgb_in_ssse3(d, s, n) : 0;
    for (; i + 1 < n; i++) d[i] = __builtin_bswap32(load32(s + 3 * i)) | 0xFF;
    if (i < n) d[i] = rgb_pixel(s + 3 * i);
}

// n window pixels out as NCOLORs: with AVX2 eight at a time (the two halves'
// 12 bytes side by side, a 32-byte store whose last 8 bytes the next step
// overwrites), with SSSE3 four, while every store stays inside the row's
// bytes; the last pixel is written by bytes.
__attribute__((target("avx2"))) size_t rgb_out_avx2(uint8_t* d, const uint32_t* s, size_t n) {
    const __m256i order = _mm256_setr_epi8(3, 2, 1, 7, 6, 5, 11, 10, 9, 15, 14, 13, -1, -1, -1, -1,  //
                                           3, 2, 1, 7, 6, 5, 11, 10, 9, 15, 14, 13, -1, -1, -1, -1);
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    size_t i = 0;
    for (; 3 * i + 32 <= 3 * n; i += 8) {
        __m256i v = _mm256_shuffle_epi8(_mm256_loadu_si256((const __m256i*)(s + i)), order);
        _mm256_storeu_si256((__m256i*)(d + 3 * i), _mm256_permutevar8x32_epi32(v, join));
    }
    return i;
}
__attribute__((target("ssse3"))) size_t rgb_out_ssse3(uint8_t* d, const uint32_t* s, size_t n) {
    const __m128i order = _mm_setr_epi8(3, 2, 1, 7, 6, 5, 11, 10, 9, 15, 14, 13, -1, -1, -1, -1);
    size_t i = 0;
    for (; 3 * i + 16 <= 3 * n; i += 4)
        _mm_storeu_si128((__m128i*)(d + 3 * i), _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(s + i)), order));
    return i;
}
void rgb_out(uint8_t* d, const uint32_t* s, size_t n) {
    size_t i = has_avx2() ? rgb_out_avx2(d, s, n) : has_ssse3() ? rgb_out_ssse3(d, s, n) : 0;
    for (; i + 1 < n; i++) store32(d + 3 * i, __builtin_bswap32(s[i]));
    if (i < n) d[3 * i] = (uint8_t)(s[i] >> 24), d[3 * i + 1] = (uint8_t)(s[i] >> 16), d[3 * i + 2] = (uint8_t)(s[i] >> 8);
}

// n window pixels out as NCOLORAs (the surface is opaque: alpha 0xFF).
void rgba_out(uint8_t* d, const uint32_t* s, size_t n) {
    for (size_t i = 0; i < n; i++) store32(d + 4 * i, __builtin_bswap32(s[i] | 0xFF));
}

// n NCOLORAs (R G B A) blended over window pixels; opaque ones replace,
// clear ones leave the pixel.
void rgba_in(uint32_t* d, const uint8_t* s, size_t n) {
    for (size_t i = 0; i < n; i++) {
        uint32_t c = __builtin_bswap32(load32(s + 4 * i));
        uint32_t a = c & 0xFF;
        if (a == 0xFF) d[i] = c;
        else if (a) d[i] = blend_over(d[i], c);
    }
}

// 0 when the program's n bytes at p can all be read, else -EFAULT: one
// byte of every page is touched.
int guest_readable(uint64_t p, uint64_t n) {
    if (n == 0) return 0;
    if (p + n < p) return -EFAULT;
    return guest_access([=] {
        for (uint64_t at = p & ~4095ull; at < p + n; at += 4096)
            (void)*(volatile const uint8_t*)std::max(at, p);
        return 0;
    });
}

// ReadBuffer, ReadBufferA: the rectangle's pixels go straight into the
// program's buffer, row by row; pixels outside the window read as 0.
template <size_t SIZE>
WinCode read_pixels(uint64_t handle, uint64_t x, uint64_t y, uint64_t width, uint64_t height, Bits buffer) {
    PixelRect rect = pixel_rect(x, y, width, height, buffer);
    if (!rect.buffer || rect.w * rect.h > MAX_BUFFER) return NAPI_WIN_BAD_ARGUMENT;
    return with_window(handle, [&](Win& w) {
        const Canvas& p = w.pixels();
        Span in = inside(p, rect);
        size_t row_bytes = rect.w * SIZE;
        int r = guest_access([&] {
            for (uint64_t j = 0; j < rect.h; j++) {
                uint8_t* d = (uint8_t*)rect.buffer + j * row_bytes;
                int64_t wy = rect.y + (int64_t)j;
                size_t n = in.empty() || wy >= in.y1 ? 0 : (size_t)(in.x1 - in.x0);
                if (n) {
                    const uint32_t* s = p.px.data() + (size_t)wy * p.w + in.x0;
                    if (SIZE == 3) rgb_out(d, s, n);
                    else rgba_out(d, s, n);
                }
                memset(d + n * SIZE, 0, row_bytes - n * SIZE);
            }
            return 0;
        });
        return r == 0 ? (int64_t)NAPI_WIN_OK : (int64_t)NAPI_WIN_BAD_ARGUMENT;
    });
}

// WriteBuffer: NCOLOR pixels replace the window's; WriteBufferA: NCOLORA
// pixels blend by their alpha. Pixels outside the window are skipped. The
// whole buffer must be readable (else nothing changes); the window's rows
// are then written straight from it.
template <size_t SIZE>
WinCode write_pixels(uint64_t handle, uint64_t x, uint64_t y, uint64_t width, uint64_t height, Bits buffer) {
    PixelRect rect = pixel_rect(x, y, width, height, buffer);
    uint64_t n = rect.w * rect.h;
    if (!rect.buffer || n > MAX_BUFFER || guest_readable(rect.buffer, n * SIZE) != 0) return NAPI_WIN_BAD_ARGUMENT;
    return with_window(handle, [&](Win& w) {
        Span in = inside(w.surface, rect);
        if (in.empty()) return (int64_t)NAPI_WIN_OK;
        // An opaque write over the whole window keeps nothing of the surface.
        bool all = SIZE == 3 && in.x0 == 0 && in.y0 == 0 && in.x1 == w.surface.w && in.y1 == w.surface.h;
        w.before_drawing(all);
        Canvas& p = w.surface;
        if (all) p.held = false;
        else p.settle();
        // Headless, a whole window's frame in one piece is kept as it came
        // (converted when its pixels are needed): one copy, no pass over the
        // window's larger pixels. A live window shows every frame, so there
        // it is converted at once.
        size_t frame = (size_t)p.w * p.h * 3;
        if (all && rect.w == (uint64_t)p.w && !display_on() &&
            kept_pixel_bytes() - p.rgb.capacity() + frame <= MAX_PIXEL_BYTES) {
            p.rgb.resize(frame);
            int r = guest_access([&] { return memcpy(p.rgb.data(), (const void*)rect.buffer, frame), 0; });
            p.held = true;
            return r == 0 ? (int64_t)NAPI_WIN_OK : (int64_t)NAPI_WIN_BAD_ARGUMENT;
        }
        size_t row_bytes = rect.w * SIZE, cols = (size_t)(in.x1 - in.x0);
        // Whole rows of the window lie back to back in both: one run.
        bool whole = cols == rect.w && cols == (size_t)p.w;
        int64_t step = whole ? in.y1 - in.y0 : 1;
        int r = guest_access([&] {
            for (int64_t wy = in.y0; wy < in.y1; wy += step) {
                const uint8_t* s = (const uint8_t*)rect.buffer + (uint64_t)(wy - rect.y) * row_bytes;
                uint32_t* d = p.px.data() + (size_t)wy * p.w + in.x0;
                if (SIZE == 3) rgb_in(d, s, cols * step);
                else rgba_in(d, s, cols * step);
            }
            return 0;
        });
        return r == 0 ? (int64_t)NAPI_WIN_OK : (int64_t)NAPI_WIN_BAD_ARGUMENT;
    });
}

// --- buttons and menus ----------------------------------------------------

int64_t add_button(uint64_t handle, uint64_t x, uint64_t y, uint64_t id, GuestStr label_p, bool emphasised) {
    std::string label;
    if (!text_arg((uint64_t)label_p.p, &label, MAX_LABEL)) return NAPI_WIN_BAD_ARGUMENT;
    return with_window(handle, [&](Win& w) {
        Button b{id,   (int)std::min<uint64_t>(x, MAX_SIDE), (int)std::min<uint64_t>(y, MAX_SIDE), 0, 0, emphasised,
                 label};
        button_size(b.label, &b.w, &b.h);
        auto same = std::find_if(w.buttons.begin(), w.buttons.end(), [&](const Button& o) { return o.id == b.id; });
        if (same != w.buttons.end()) w.buttons.erase(same);
        else if (w.buttons.size() >= MAX_BUTTONS) return NAPI_WIN_NO_MEMORY;
        w.buttons.push_back(b);
        window_shown_changed(w);
        return NAPI_WIN_OK;
    });
}

WinCode button_svc(uint64_t handle, uint64_t x, uint64_t y, uint64_t id, GuestStr label) {
    return add_button(handle, x, y, id, label, false);
}
WinCode button_emp_svc(uint64_t handle, uint64_t x, uint64_t y, uint64_t id, GuestStr label) {
    return add_button(handle, x, y, id, label, true);
}

WinCode delete_button(uint64_t handle, uint64_t id) {
    return with_window(handle, [&](Win& w) {
        auto it = std::find_if(w.buttons.begin(), w.buttons.end(), [&](const Button& b) { return b.id == id; });
        if (it == w.buttons.end()) return NAPI_WIN_BAD_ARGUMENT;
        if (w.has_pressed && w.pressed == id) w.has_pressed = false;
        w.buttons.erase(it);
        window_shown_changed(w);
        return NAPI_WIN_OK;
    });
}

// The menu closes when it changes under it.
void close_menu(Win& w) {
    if (w.menu_open) w.menu_open = false, window_shown_changed(w);
}

// The entries and labels are copied.
WinCode register_menu(uint64_t handle, GuestPtr<const RightMenuItem> list, uint64_t count) {
    if (count > MAX_MENU) return NAPI_WIN_NO_MEMORY;
    std::vector<RightMenuItem> items(count);
    std::vector<MenuItem> menu;
    if (count && (!list || guest_read(items.data(), list.p, count * sizeof(RightMenuItem)) != 0))
        return NAPI_WIN_BAD_ARGUMENT;
    for (const RightMenuItem& it : items) {
        menu.push_back({it.CRLid, ""});
        if (it.text && !text_arg((uint64_t)it.text, &menu.back().label, MAX_LABEL)) return NAPI_WIN_BAD_ARGUMENT;
    }
    return with_window(handle, [&](Win& w) {
        w.menu = std::move(menu);
        close_menu(w);
        return NAPI_WIN_OK;
    });
}

WinCode delete_menu(uint64_t handle) {
    return with_window(handle, [&](Win& w) {
        w.menu.clear();
        close_menu(w);
        return NAPI_WIN_OK;
    });
}

// Every window service notes that the program is busy, so that scripted
// input waits until it is done; those that draw also that it is not idle.
// Memory running out in any of them is the program's NAPI_WIN_NO_MEMORY.
void window_call_begins() { note_window_call(true, true); }
void window_call_ends() { note_window_call(false, true); }
void query_call_begins() { note_window_call(true, false); }
void query_call_ends() { note_window_call(false, false); }

template <auto F>
struct NoMemory;
template <class R, class... P, R (*F)(P...)>
struct NoMemory<F> {
    static R call(P... p) {
        try {
            return F(p...);
        } catch (const std::bad_alloc&) {
            return R::kind == ResultKind::WinCode ? NAPI_WIN_NO_MEMORY : 0;
        }
    }
};

#define WIN_SERVICE(nr, name, fn) SERVICE_AROUND(window_call_begins, window_call_ends, nr, name, NoMemory<fn>::call)
// Calls that change nothing a window holds: queries, reading pixels back,
// registering the processor, and refreshes (they show what was drawn).
#define WIN_QUERY(nr, name, fn) SERVICE_AROUND(query_call_begins, query_call_ends, nr, name, NoMemory<fn>::call)

const Service rows[] = {
    WIN_SERVICE(SYS_CREATEWINDOW, "CreateWindow", create_window),
    WIN_SERVICE(SYS_SETWINDOWTITLE, "SetWindowTitle", set_title),
    WIN_SERVICE(SYS_CLOSEWINDOW, "CloseWindow", close_window),
    WIN_SERVICE(SYS_SETICON, "SetIcon", set_icon),
    WIN_QUERY(SYS_GETWINDOWSIZE, "GetWindowSize", get_window_size),
    WIN_QUERY(SYS_SETMSGPRCOR, "SetMsgPrcor", set_processor),
    WIN_QUERY(SYS_REFRESHWINDOW, "RefreshWindow", refresh),
    WIN_QUERY(SYS_REFRESHPARTWINDOW, "RefreshPartWindow", refresh_part),
    WIN_SERVICE(SYS_DRAWPOINT, "DrawPoint", draw_point),
    WIN_SERVICE(SYS_DRAWLINE, "DrawLine", draw_line_svc),
    WIN_SERVICE(SYS_DRAWRECT, "DrawRect", draw_rect_svc),
    WIN_SERVICE(SYS_FILLRECT, "FillRect", fill_rect_svc),
    WIN_SERVICE(SYS_DRAWTEXT, "DrawText", draw_text_svc),
    WIN_SERVICE(SYS_DRAWTEXTL, "DrawTextl", draw_text_width_svc),
    WIN_SERVICE(SYS_DRAWSWTEXT, "DrawSWText", draw_text_svc),
    WIN_QUERY(SYS_CALCTEXTWIDTH, "CalcTextWidth", text_width_svc),
    WIN_SERVICE(SYS_DRAWSVG, "DrawSvg", draw_svg_svc),
    WIN_SERVICE(SYS_DRAWFA, "DrawFA", draw_fa_svc),
    WIN_SERVICE(SYS_DRAWBMP, "DrawBMP", draw_picture_svc),
    WIN_SERVICE(SYS_DRAWPNG, "DrawPNG", draw_picture_svc),
    WIN_SERVICE(SYS_DRAWPICTURE, "DrawPicture", draw_picture_svc),
    WIN_QUERY(SYS_GETPICSIZE, "GetPicSize", picture_size_svc),
    WIN_QUERY(SYS_READBUFFER, "ReadBuffer", read_pixels<sizeof(NCOLOR)>),
    WIN_SERVICE(SYS_WRITEBUFFER, "WriteBuffer", write_pixels<sizeof(NCOLOR)>),
    WIN_SERVICE(SYS_WRITEBUFFERA, "WriteBufferA", write_pixels<sizeof(NCOLORA)>),
    WIN_QUERY(SYS_READBUFFERA, "ReadBufferA", read_pixels<sizeof(NCOLORA)>),
    WIN_SERVICE(SYS_BUTTON, "Button", button_svc),
    WIN_SERVICE(SYS_BUTTONEMP, "ButtonEmp", button_emp_svc),
    WIN_SERVICE(SYS_DELETEBUTTON, "DeleteButton", delete_button),
    WIN_SERVICE(SYS_REGISTERRIGHTMENU, "RegisterRightButtonMenu", register_menu),
    WIN_SERVICE(SYS_DELETERIGHTMENU, "DeleteRightButtonMenu", delete_menu),
};

}  // namespace

void window_shown_changed(Win& w) { display_update(w.handle); }

void Canvas::settle() {
    if (!held) return;
    rgb_in(px.data(), rgb.data(), px.size());
    held = false;
}

bool pictures_seen() { return display_on() || g_opt.screenshot || script_takes_screenshots(); }

// A window that closes before the program ends is in --screenshot as it
// looked when it closed.
void close_window_locked(uint64_t handle) {
    Win* w = find_window(handle);
    if (!w) return;
    if (g_opt.screenshot) write_shown(*w, screenshot_path(g_opt.screenshot, handle));
    display_destroy(handle);
    g_windows.erase(handle);
}

std::string screenshot_path(const std::string& base, uint64_t handle) {
    if (handle == 1) return base;
    return base.substr(0, base.size() - 4) + "-" + std::to_string(handle) + ".png";
}

std::string screenshot_problem(const std::string& base) {
    if (base.size() < 5 || strcasecmp(base.c_str() + base.size() - 4, ".png") != 0) return "the name must end in .png";
    size_t slash = base.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : base.substr(0, slash);
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "there is no folder " + dir;
    if (access(dir.c_str(), W_OK) != 0) return "the folder " + dir + " cannot be written";
    return "";
}

bool write_screenshots(const std::string& base) {
    Lock l(g_win_mu);
    bool ok = true;
    for (auto& [h, w] : g_windows) ok = write_shown(*w, screenshot_path(base, h)) && ok;
    return ok;
}

bool screenshot_option_ok() {
    if (!g_opt.screenshot) return true;
    std::string why = screenshot_problem(g_opt.screenshot);
    if (why.empty()) return true;
    say("--screenshot %s: %s", g_opt.screenshot, why.c_str());
    return false;
}

bool windows_init() {
    pthread_atfork(nullptr, nullptr, forked_child);
    // Under a supervisor it looked before the run began (the run's files are read-only).
    if (!g_opt.supervised && !screenshot_option_ok()) return false;
    std::string error;
    if (g_opt.display && !display_open(&error)) {
        say("--display: no display to show the windows on (%s)", error.c_str());
        return false;
    }
    return true;
}

// The program ends: its open windows go to --screenshot as they are shown.
void run_exit_hooks() {
    if (!g_opt.screenshot || g_forked) return;
    bool any;
    {
        Lock l(g_win_mu);
        any = g_next_handle > 1;
    }
    if (!any) say("no screenshot written: the program opened no window");
    else write_screenshots(g_opt.screenshot);
}

SERVICE_FAMILY(windows_family, "windows", rows);
