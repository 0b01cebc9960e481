// Drawing into window pixels: points, lines, rectangles, pictures, and the
// buttons and right-button menu that norvane-run draws over a window.
#include "window/win_core.h"

#include <algorithm>
#include <cmath>

namespace {

// Blends red, green and blue (bits 8 to 31) by a/255 with rounding, and the result is always
// opaque. For example, source 255 over 0 at a = 128 gives (32640 + 127) / 255 = 128.
inline uint32_t mix(uint32_t dst, uint32_t src, unsigned a) {
    uint32_t out = 0xFF;
    for (int shift = 8; shift <= 24; shift += 8) {
        unsigned s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
        out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

// Lines longer than this are first cut to the pixmap, so that a coordinate
// like 0xFFFFFFFF costs no more than a short line.
constexpr int64_t NEAR = 1 << 16;

// Cuts the segment to the rectangle [lo, hi] on both axes (Liang-Barsky);
// false when nothing of it is inside.
bool clip_segment(double& x1, double& y1, double& x2, double& y2, double xlo, double ylo, double xhi, double yhi) {
    // For each of the four edges, p is the direction along it and q the start's distance inside. A
    // segment parallel to an edge (p == 0) that starts outside it is dropped. Entering edges raise
    // t0 and leaving edges lower t1.
    double t0 = 0, t1 = 1, dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy}, q[4] = {x1 - xlo, xhi - x1, y1 - ylo, yhi - y1};
    for (int i = 0; i < 4; i++) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // x2 and y2 are computed first because they need the original x1 and y1, which the next line
    // overwrites.
    x2 = x1 + t1 * dx, y2 = y1 + t1 * dy;
    x1 = x1 + t0 * dx, y1 = y1 + t0 * dy;
    return true;
}

// Controls are sized by drawing and hit-testing alike, so these constants keep a click on the same
// button or item that was drawn.
constexpr int BUTTON_TEXT = 13, BUTTON_PAD = 8, BUTTON_H = 24;
constexpr int MENU_TEXT = 13, MENU_ITEM_H = 22, MENU_PAD = 12, MENU_MIN_W = 80;

// A 24-pixel box with 13-pixel text puts the text top 5 pixels down.
void draw_label_centred(Canvas& p, int x, int y, int w, int h, const std::string& s, int size, uint32_t color) {
    int64_t tw = text_width(s.c_str(), size);
    draw_text(p, x + (w - tw) / 2, y + (h - size) / 2, s.c_str(), size, color);
}

}  // namespace

uint32_t blend_over(uint32_t dst, uint32_t color, unsigned coverage) {
    // Coverage scales the colour's alpha. For example, alpha 128 at coverage 128 gives 64. Zero
    // leaves dst as it was, and 255 takes the colour made opaque.
    unsigned a = (color & 0xFF) * coverage / 255;
    return a == 0 ? dst : a == 255 ? (color | 0xFF) : mix(dst, color, a);
}

void blend_pixel(Canvas& p, int64_t x, int64_t y, uint32_t color, unsigned coverage) {
    if (x < 0 || y < 0 || x >= p.w || y >= p.h) return;
    uint32_t& d = p.px[(size_t)y * p.w + x];
    d = blend_over(d, color, coverage);
}

void draw_line(Canvas& p, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t color) {
    // Only a far end point costs a clip. The clip box reaches one pixel past each side, and
    // blend_pixel drops what lies outside. A line from (0,0) to (0xFFFFFFFF,0) on a 100-wide
    // pixmap is cut to end at x = 100, which takes 101 steps.
    if (std::max({std::llabs(x1), std::llabs(y1), std::llabs(x2), std::llabs(y2)}) > NEAR) {
        double fx1 = x1, fy1 = y1, fx2 = x2, fy2 = y2;
        if (!clip_segment(fx1, fy1, fx2, fy2, -1, -1, p.w, p.h)) return;
        x1 = std::llround(fx1), y1 = std::llround(fy1), x2 = std::llround(fx2), y2 = std::llround(fy2);
    }
    // Bresenham, both end points included.
    int64_t dx = std::llabs(x2 - x1), dy = -std::llabs(y2 - y1);
    // dy is negative, so err starts at dx + dy. On a diagonal step both branches below fire.
    int64_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1, err = dx + dy;
    for (;;) {
        blend_pixel(p, x1, y1, color);
        if (x1 == x2 && y1 == y2) break;
        int64_t e2 = 2 * err;
        if (e2 >= dy) err += dy, x1 += sx;
        if (e2 <= dx) err += dx, y1 += sy;
    }
}

void draw_rect(Canvas& p, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t color, bool fill) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // The top and bottom rows run over x1 to x2, clamped to -1 to w, so a huge rectangle costs at
    // most w + 2 steps per edge. The side columns skip those rows, and the != checks keep a
    // one-pixel-thin rectangle from blending a pixel twice.
    if (!fill) {
        // Each edge pixel once, so that a translucent outline is even.
        for (int64_t x = std::max<int64_t>(x1, -1); x <= std::min<int64_t>(x2, p.w); x++) {
            blend_pixel(p, x, y1, color);
            if (y2 != y1) blend_pixel(p, x, y2, color);
        }
        for (int64_t y = std::max<int64_t>(y1 + 1, -1); y <= std::min<int64_t>(y2 - 1, p.h); y++) {
            blend_pixel(p, x1, y, color);
            if (x2 != x1) blend_pixel(p, x2, y, color);
        }
        return;
    }
    // Clamped to the pixmap, a fill costs at most w times h blends.
    int64_t xa = std::max<int64_t>(x1, 0), xb = std::min<int64_t>(x2, p.w - 1);
    int64_t ya = std::max<int64_t>(y1, 0), yb = std::min<int64_t>(y2, p.h - 1);
    for (int64_t y = ya; y <= yb; y++)
        for (int64_t x = xa; x <= xb; x++) blend_pixel(p, x, y, color);
}

void blit(Canvas& dst, int64_t x, int64_t y, const Canvas& src) {
    // Only source pixels that land inside dst are visited. With x = -3, src.w = 10 and dst.w = 5,
    // columns 3 to 7 land on 0 to 4.
    int64_t ya = std::max<int64_t>(0, -y), yb = std::min<int64_t>(src.h, dst.h - y);
    int64_t xa = std::max<int64_t>(0, -x), xb = std::min<int64_t>(src.w, dst.w - x);
    for (int64_t sy = ya; sy < yb; sy++)
        for (int64_t sx = xa; sx < xb; sx++) blend_pixel(dst, x + sx, y + sy, src.px[(size_t)sy * src.w + sx]);
}

void button_size(const std::string& label, int* w, int* h) {
    *w = (int)text_width(label.c_str(), BUTTON_TEXT) + 2 * BUTTON_PAD;
    *h = BUTTON_H;
}

const Button* button_at(const Win& w, int x, int y) {
    // The last placed lies on top.
    for (auto it = w.buttons.rbegin(); it != w.buttons.rend(); ++it)
        if (x >= it->x && x < it->x + it->w && y >= it->y && y < it->y + it->h) return &*it;
    // Edges are half-open, so a point at x + w lies outside the button.
    return nullptr;
}

void menu_rect(const Win& w, int* x, int* y, int* mw, int* mh) {
    // The menu is at least 80 wide, or the widest label plus 12 on each side. Its height adds 2
    // for the top and bottom border rows: three items give 68.
    int width = MENU_MIN_W;
    for (const MenuItem& m : w.menu)
        width = std::max(width, (int)text_width(m.label.c_str(), MENU_TEXT) + 2 * MENU_PAD);
    *mw = width;
    *mh = (int)w.menu.size() * MENU_ITEM_H + 2;
    // Opens at the pointer, moved left or up to stay inside the window where it fits.
    *x = std::max(0, std::min(w.menu_x, w.surface.w - *mw));
    *y = std::max(0, std::min(w.menu_y, w.surface.h - *mh));
}

int menu_item_at(const Win& w, int px, int py) {
    int x, y, mw, mh;
    menu_rect(w, &x, &y, &mw, &mh);
    // Items start one pixel below the top, so a border row gives -1. With y = 100, a point at 123
    // gives (123 - 101) / 22 = 1, the second item.
    if (px < x || px >= x + mw || py < y + 1 || py >= y + mh - 1) return -1;
    return (py - y - 1) / MENU_ITEM_H;
}

// This is the inverse of menu_item_at. Item 1 of a menu at y = 100 has its centre row at 134.
void menu_item_centre(const Win& w, int index, int* cx, int* cy) {
    int x, y, mw, mh;
    menu_rect(w, &x, &y, &mw, &mh);
    *cx = x + mw / 2;
    *cy = y + 1 + index * MENU_ITEM_H + MENU_ITEM_H / 2;
}

void compose(Win& w, Canvas& out) {
    const Canvas& v = w.visible();
    // visible() has already settled the pixels, so this plain copy of px is current. held is
    // cleared because out no longer keeps raw program data.
    out.w = v.w, out.h = v.h, out.px = v.px, out.held = false;
    for (const Button& b : w.buttons) {
        uint32_t face = b.emphasised ? 0x2D6CDFFF : 0xE6E6E6FF, edge = b.emphasised ? 0x1E4FA8FF : 0x8C8C8CFF;
        // Corners are inclusive, hence the -1. The int64 sums keep x + w from overflowing int. The
        // outline goes over the fill.
        draw_rect(out, b.x, b.y, (int64_t)b.x + b.w - 1, (int64_t)b.y + b.h - 1, face, true);
        draw_rect(out, b.x, b.y, (int64_t)b.x + b.w - 1, (int64_t)b.y + b.h - 1, edge, false);
        draw_label_centred(out, b.x, b.y, b.w, b.h, b.label, BUTTON_TEXT, b.emphasised ? WHITE : 0x000000FF);
    }
    // The menu is drawn last, over the buttons.
    if (w.menu_open && !w.menu.empty()) {
        int x, y, mw, mh;
        menu_rect(w, &x, &y, &mw, &mh);
        draw_rect(out, x, y, x + mw - 1, y + mh - 1, 0xF5F5F5FF, true);
        draw_rect(out, x, y, x + mw - 1, y + mh - 1, 0x808080FF, false);
        for (size_t i = 0; i < w.menu.size(); i++)
            draw_text(out, x + MENU_PAD, y + 1 + (int)i * MENU_ITEM_H + (MENU_ITEM_H - MENU_TEXT) / 2,
                      w.menu[i].label.c_str(), MENU_TEXT, 0x000000FF);
    }
}
