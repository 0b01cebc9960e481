// Text and named graphics. Text goes to the desktop's libraries
// (win_shape.cpp); where they cannot be loaded (the console runner, a
// system without them) DejaVu Sans alone is drawn with stb_truetype, as are
// the Font Awesome graphics, whose names come from its style sheet.
#include "window/win_core.h"
#include "host/file.h"
#include "host/message.h"
#include "host/utf8.h"

#include <stb/stb_truetype.h>

#include <wincalls.h>

#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

const char* const TEXT_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const FA_FONT = "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf";
const char* const FA_NAMES = "/usr/share/fonts-font-awesome/css/font-awesome.css";
constexpr uint32_t MAX_TEXT_SIZE = 2048;  // larger text is refused rather than rasterised
constexpr size_t MAX_FONT_FILE = 64 << 20;

struct Font {
    std::string data;
    stbtt_fontinfo info;
    bool ok = false;
};

// A font that cannot be had for lack of descriptors or memory is tried again
// on next use; a missing or broken one is reported once and left alone.
bool transient(int e) { return e == -EMFILE || e == -ENFILE || e == -ENOMEM; }

bool load_font(Font& f, const char* path, bool* retry) {
    int e = read_file(path, &f.data, MAX_FONT_FILE);
    *retry = transient(e);
    if (e != 0 || !stbtt_InitFont(&f.info, (const unsigned char*)f.data.data(),
                                  stbtt_GetFontOffsetForIndex((const unsigned char*)f.data.data(), 0))) {
        if (*retry) say("cannot read the font %s now: %s; text is not drawn until it can be", path, strerror(-e));
        else
            say("cannot read the font %s (install fonts-dejavu-core and fonts-font-awesome); nothing is drawn with it",
                path);
        return false;
    }
    return f.ok = true;
}

// Loads a font from whichever thread draws first; one that failed for the
// moment (no descriptor, no memory) is tried again by the next caller.
void load_once(Font& f, bool& tried, const char* path) {
    static std::mutex mu;
    std::lock_guard<std::mutex> l(mu);
    bool retry = false;
    if (!tried) load_font(f, path, &retry), tried = !retry;
}

Font& text_font() {
    static Font f;
    static bool tried = false;
    load_once(f, tried, TEXT_FONT);
    return f;
}

// The style sheet lists rules like `.fa-home:before { content: "\f015"; }`,
// several names sharing one rule.
std::unordered_map<std::string, int> read_fa_names() {
    std::unordered_map<std::string, int> names;
    std::string css;
    if (read_file(FA_NAMES, &css, MAX_FONT_FILE) != 0) {
        say("cannot read the graphic names %s (install fonts-font-awesome)", FA_NAMES);
        return names;
    }
    size_t pos = 0;
    while ((pos = css.find('{', pos)) != std::string::npos) {
        size_t start = css.rfind('}', pos);
        start = start == std::string::npos ? 0 : start + 1;
        size_t end = css.find('}', pos);
        if (end == std::string::npos) break;
        std::string sel = css.substr(start, pos - start), body = css.substr(pos, end - pos);
        pos = end;
        size_t c = body.find("content:");
        size_t q = c == std::string::npos ? c : body.find("\"\\", c);
        if (q == std::string::npos) continue;
        int cp = (int)strtol(body.c_str() + q + 2, nullptr, 16);
        for (size_t s = 0; (s = sel.find(".fa-", s)) != std::string::npos;) {
            size_t e = sel.find(":before", s);
            if (e == std::string::npos) break;
            names[sel.substr(s + 4, e - s - 4)] = cp;
            s = e;
        }
    }
    return names;
}

const std::unordered_map<std::string, int>& fa_names() {
    static const std::unordered_map<std::string, int> names = read_fa_names();  // once, from any thread
    return names;
}

// The next code point of UTF-8 text (zero-terminated); a byte that starts no
// well-formed sequence stands for itself (Latin-1).
uint32_t next_char(const unsigned char*& s) {
    uint32_t c;
    size_t len = utf8_decode(s, strnlen((const char*)s, 4), &c);
    if (!len) return *s++;
    s += len;
    return c;
}

// Lays the text out along one line from pen position 0; calls glyph(index,
// pen) for each character; returns the advance of the whole line.
template <class F>
double lay_out(const stbtt_fontinfo& f, float scale, const char* text, F glyph) {
    double pen = 0;
    int prev = 0;
    for (const unsigned char* s = (const unsigned char*)text; *s;) {
        int g = stbtt_FindGlyphIndex(&f, (int)next_char(s));
        if (prev) pen += scale * stbtt_GetGlyphKernAdvance(&f, prev, g);
        glyph(g, pen);
        int adv, lsb;
        stbtt_GetGlyphHMetrics(&f, g, &adv, &lsb);
        pen += scale * adv;
        prev = g;
    }
    return pen;
}

// Blends one glyph's coverage at (ox, oy) of the pixmap, skipping glyphs
// that lie wholly outside it.
void draw_glyph(Canvas& p, const stbtt_fontinfo& f, int g, float scale, float shift_x, int64_t ox, int64_t oy,
                uint32_t color) {
    int x0, y0, x1, y1;
    stbtt_GetGlyphBitmapBoxSubpixel(&f, g, scale, scale, shift_x, 0, &x0, &y0, &x1, &y1);
    int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0 || ox + x1 <= 0 || oy + y1 <= 0 || ox + x0 >= p.w || oy + y0 >= p.h) return;
    std::vector<unsigned char> cov((size_t)w * h);
    stbtt_MakeGlyphBitmapSubpixel(&f, cov.data(), w, h, w, scale, scale, shift_x, 0, g);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (unsigned c = cov[(size_t)y * w + x]) blend_pixel(p, ox + x0 + x, oy + y0 + y, color, c);
}

}  // namespace

int64_t text_width(const char* s, uint32_t size) {
    int64_t w;
    if (s && size <= MAX_TEXT_SIZE && shaped_text(nullptr, 0, 0, s, size, 0, &w)) return w;
    Font& f = text_font();
    if (!f.ok || !s || size == 0) return 0;
    float scale = stbtt_ScaleForPixelHeight(&f.info, (float)size);
    return (int64_t)std::ceil(lay_out(f.info, scale, s, [](int, double) {}));
}

int64_t draw_text(Canvas& p, int64_t x, int64_t y, const char* s, uint32_t size, uint32_t color) {
    if (!s || size > MAX_TEXT_SIZE) return NAPI_WIN_BAD_ARGUMENT;
    int64_t w;
    if (shaped_text(&p, x, y, s, size, color, &w)) return w;
    Font& f = text_font();
    if (!f.ok) return NAPI_WIN_NO_FILE;
    if (size == 0) return 0;
    float scale = stbtt_ScaleForPixelHeight(&f.info, (float)size);
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&f.info, &ascent, &descent, &gap);
    int64_t baseline = y + (int64_t)std::lround(ascent * scale);
    double end = lay_out(f.info, scale, s, [&](int g, double pen) {
        double whole = std::floor(pen);
        draw_glyph(p, f.info, g, scale, (float)(pen - whole), x + (int64_t)whole, baseline, color);
    });
    return (int64_t)std::ceil(end);
}

int64_t draw_named_graphic(Canvas& p, int64_t x, int64_t y, uint32_t width, const std::string& name, bool transparent) {
    static Font fa;
    static bool tried = false;
    load_once(fa, tried, FA_FONT);
    if (width == 0 || width > (uint32_t)MAX_SIDE) return NAPI_WIN_BAD_ARGUMENT;
    if (!fa.ok) return NAPI_WIN_NO_FILE;
    std::string key = name;
    if (key.compare(0, 3, "fa-") == 0) key.erase(0, 3);
    auto& names = fa_names();
    auto it = names.find(key);
    int g = it == names.end() ? 0 : stbtt_FindGlyphIndex(&fa.info, it->second);
    if (!g) return NAPI_WIN_BAD_FORMAT;
    if (!transparent) draw_rect(p, x, y, x + width - 1, y + width - 1, WHITE, true);
    // Scaled so that the graphic's larger side fills the square, centred.
    int gx0, gy0, gx1, gy1;
    if (!stbtt_GetGlyphBox(&fa.info, g, &gx0, &gy0, &gx1, &gy1)) return (int64_t)width;
    float scale = (float)width / (float)std::max(gx1 - gx0, gy1 - gy0);
    int bx0, by0, bx1, by1;
    stbtt_GetGlyphBitmapBox(&fa.info, g, scale, scale, &bx0, &by0, &bx1, &by1);
    int64_t ox = x + ((int64_t)width - (bx1 - bx0)) / 2 - bx0, oy = y + ((int64_t)width - (by1 - by0)) / 2 - by0;
    draw_glyph(p, fa.info, g, scale, 0, ox, oy, 0x000000FF);
    return (int64_t)width;
}
