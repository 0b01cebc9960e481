// Window services: windows, drawing, text, pictures, pixel buffers, buttons
// and right-button menus. Each window keeps its pixels in norvane-run; a
// refresh shows them (live with --display); --screenshot writes them as PNG.
#include "core/guestmem.h"
#include "core/image.h"
#include "core/options.h"
#include "window/hooks.h"
#include "core/service.h"
#include "window/win_core.h"

#include <sysno.h>
#include <wincalls.h>

#include <pthread.h>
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
uint64_t g_next_handle = 1;

using Lock = std::lock_guard<std::mutex>;

// A process forked from a program that has windows has none: they, the live
// display and the input thread stay with the parent. Its calls on them get
// NAPI_WIN_BAD_HANDLE, a new window is refused and it writes no screenshots;
// everything else works as in any process.
bool g_forked;

void forked_child() {
    if (g_next_handle == 1 && !display_on()) return;  // never had windows: nothing to give up
    new (&g_win_mu) std::mutex;  // the lock may have been held by a thread that did not come along
    for (auto& entry : g_windows) (void)entry.second.release();  // the parent's, not freed here
    g_windows.clear();
    g_forked = true;
}

// The program's pointers are never trusted: texts and records are copied in
// and results copied out with the checked guest-memory calls.
bool text_arg(uint64_t p, std::string* out, size_t max) { return p && guest_text((const char*)p, out, max) == 0; }
template <class T>
bool put(uint64_t p, T v) { return p && guest_write((void*)p, &v, sizeof v) == 0; }

// Coordinates are unsigned 32-bit; anything past the largest window is simply off it.
int64_t coord(uint64_t v) { return (int64_t)(uint32_t)v; }

// What the window shows, written as PNG to path; false after a message.
bool write_shown(Win& w, const std::string& path) {
    Canvas out;
    compose(w, out);
    if (write_png(path, out)) return true;
    fprintf(stderr, "norvane-run: cannot write the screenshot %s: %s\n", path.c_str(), strerror(errno));
    return false;
}

// --- windows ------------------------------------------------------------

int64_t create_window(const uint64_t a[6]) {
    NWINDOW nw;
    std::string title;
    if (!a[0] || !a[1] || guest_read(&nw, (const void*)a[1], sizeof nw) != 0 || nw.width == 0 || nw.height == 0 ||
        (nw.title && !text_arg((uint64_t)nw.title, &title, MAX_LABEL)))
        return NAPI_WIN_BAD_ARGUMENT;
    if (nw.width > (UINT32)MAX_SIDE || nw.height > (UINT32)MAX_SIDE) return NAPI_WIN_NO_MEMORY;
    if (g_forked) {
        static bool told;
        if (!told) fprintf(stderr, "norvane-run: a process forked from a window program cannot open windows\n");
        told = true;
        return NAPI_WIN_BAD_ARGUMENT;
    }
    {
        Lock l(g_win_mu);
        if (g_windows.size() >= MAX_WINDOWS) return NAPI_WIN_NO_MEMORY;
        uint64_t h = g_next_handle;
        if (!put<HDLE>(a[0], h)) return NAPI_WIN_BAD_ARGUMENT;
        g_next_handle++;
        auto w = std::make_unique<Win>();
        w->handle = h;
        w->title = title;
        w->sets = nw.sets;
        w->surface.resize((int)nw.width, (int)nw.height, WHITE);
        w->shown = w->surface;
        g_windows[h] = std::move(w);
        if (display_on()) display_create(h);
    }
    events_start();
    return NAPI_WIN_OK;
}

int64_t set_title(const uint64_t a[6]) {
    std::string title;
    if (!text_arg(a[1], &title, MAX_LABEL)) return NAPI_WIN_BAD_ARGUMENT;
    Lock l(g_win_mu);
    Win* w = find_window(a[0]);
    if (!w) return NAPI_WIN_BAD_HANDLE;
    w->title = title;
    display_title(w->handle);
    return NAPI_WIN_OK;
}

int64_t close_window(const uint64_t a[6]) {
    Lock l(g_win_mu);
    if (!find_window(a[0])) return NAPI_WIN_BAD_HANDLE;
    close_window_locked(a[0]);
    return NAPI_WIN_OK;
}

// Reads and decodes the picture file whose path the program gave at p.
int64_t load_picture(uint64_t p, Canvas* out) {
    std::string path, data;
    if (!text_arg(p, &path, MAX_PATH)) return NAPI_WIN_BAD_ARGUMENT;
    int64_t r = read_root_file(path.c_str(), &data);
    return r == NAPI_WIN_OK ? decode_picture(data, out) : r;
}

int64_t set_icon(const uint64_t a[6]) {
    Canvas icon;
    int64_t r = load_picture(a[1], &icon);
    Lock l(g_win_mu);
    Win* w = find_window(a[0]);
    if (!w) return NAPI_WIN_BAD_HANDLE;
    if (r != NAPI_WIN_OK) return r;
    w->icon = std::move(icon);
    display_title(w->handle);
    return NAPI_WIN_OK;
}

int64_t get_window_size(const uint64_t a[6]) {
    Lock l(g_win_mu);
    Win* w = find_window(a[0]);
    if (!w) return NAPI_WIN_BAD_HANDLE;
    return put<UINT64>(a[1], (UINT64)w->surface.w) && put<UINT64>(a[2], (UINT64)w->surface.h) ? NAPI_WIN_OK
                                                                                             : NAPI_WIN_BAD_ARGUMENT;
}

int64_t set_processor(const uint64_t a[6]) {
    // Only code of the program can be called: anything else would crash here.
    uint64_t lo = g_image.text_hi ? g_image.text_lo : g_image.lo, hi = g_image.text_hi ? g_image.text_hi : g_image.hi;
    if (a[1] && !(a[1] >= lo && a[1] < hi)) return NAPI_WIN_BAD_ARGUMENT;
    Lock l(g_win_mu);
    Win* w = find_window(a[0]);
    if (!w) return NAPI_WIN_BAD_HANDLE;
    w->processor = a[1];
    if (a[1]) post_input({InputKind::Registered, w->handle});
    return NAPI_WIN_OK;
}

int64_t refresh(const uint64_t a[6]) {
    Lock l(g_win_mu);
    Win* w = find_window(a[0]);
    if (!w) return NAPI_WIN_BAD_HANDLE;
    w->shown = w->surface;
    window_shown_changed(*w);
    return NAPI_WIN_OK;
}

int64_t refresh_part(const uint64_t a[6]) {
    Lock l(g_win_mu);
    Win* w = find_window(a[0]);
    if (!w) return NAPI_WIN_BAD_HANDLE;
    int64_t x1 = coord(a[1]), y1 = coord(a[2]), x2 = coord(a[3]), y2 = coord(a[4]);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x2 = std::min<int64_t>(x2, w->surface.w - 1), y2 = std::min<int64_t>(y2, w->surface.h - 1);
    for (int64_t y = y1; y <= y2; y++)
        for (int64_t x = x1; x <= x2; x++) w->shown.row((int)y)[x] = w->surface.row((int)y)[x];
    window_shown_changed(*w);
    return NAPI_WIN_OK;
}

// --- drawing ------------------------------------------------------------

// Runs draw(surface) on the window named by a[0].
template <class F>
int64_t on_surface(uint64_t handle, F draw) {
    Lock l(g_win_mu);
    Win* w = find_window(handle);
    if (!w) return NAPI_WIN_BAD_HANDLE;
    return draw(w->surface);
}

int64_t draw_point(const uint64_t a[6]) {
    return on_surface(a[0], [&](Canvas& p) { return blend_pixel(p, coord(a[1]), coord(a[2]), (uint32_t)a[3]), 0; });
}

int64_t draw_line_svc(const uint64_t a[6]) {
    return on_surface(a[0], [&](Canvas& p) {
        return draw_line(p, coord(a[1]), coord(a[2]), coord(a[3]), coord(a[4]), (uint32_t)a[5]), 0;
    });
}

int64_t draw_rect_svc(const uint64_t a[6]) {
    return on_surface(a[0], [&](Canvas& p) {
        return draw_rect(p, coord(a[1]), coord(a[2]), coord(a[3]), coord(a[4]), (uint32_t)a[5], false), 0;
    });
}

int64_t fill_rect_svc(const uint64_t a[6]) {
    return on_surface(a[0], [&](Canvas& p) {
        return draw_rect(p, coord(a[1]), coord(a[2]), coord(a[3]), coord(a[4]), (uint32_t)a[5], true), 0;
    });
}

// handle, x, y, text, size, colour (also the fixed-size call, whose y and size
// the runtime has already set).
int64_t draw_text_svc(const uint64_t a[6]) {
    std::string text;
    if (!text_arg(a[3], &text, MAX_TEXT)) return NAPI_WIN_BAD_ARGUMENT;
    return on_surface(a[0], [&](Canvas& p) {
        int64_t r = draw_text(p, coord(a[1]), coord(a[2]), text.c_str(), (uint32_t)a[4], (uint32_t)a[5]);
        return r < 0 ? r : 0;
    });
}

// handle, x << 32 | y, text, size, colour, where the drawn width goes.
int64_t draw_text_width_svc(const uint64_t a[6]) {
    std::string text;
    int64_t r = NAPI_WIN_BAD_ARGUMENT;
    if (text_arg(a[2], &text, MAX_TEXT))
        r = on_surface(a[0], [&](Canvas& p) {
            return draw_text(p, coord(a[1] >> 32), coord(a[1]), text.c_str(), (uint32_t)a[3], (uint32_t)a[4]);
        });
    if (a[5] && !put<UINT32>(a[5], r < 0 ? 0 : (UINT32)std::min<int64_t>(r, UINT32_MAX))) return NAPI_WIN_BAD_ARGUMENT;
    return r < 0 ? r : 0;
}

// The width in pixels; 0 for a text that cannot be read.
int64_t text_width_svc(const uint64_t a[6]) {
    std::string text;
    if (!text_arg(a[0], &text, MAX_TEXT)) return 0;
    Lock l(g_win_mu);
    return text_width(text.c_str(), (uint32_t)a[1]);
}

int64_t draw_svg_svc(const uint64_t a[6]) {
    Canvas pic;
    std::string doc;
    int64_t r = text_arg(a[4], &doc, MAX_SVG) ? render_svg(doc, (uint32_t)a[3], &pic) : (int64_t)NAPI_WIN_BAD_ARGUMENT;
    return on_surface(a[0], [&](Canvas& p) {
        if (r < 0) return r;
        if (!a[5]) draw_rect(p, coord(a[1]), coord(a[2]), coord(a[1]) + pic.w - 1, coord(a[2]) + pic.h - 1, WHITE, true);
        blit(p, coord(a[1]), coord(a[2]), pic);
        return r;
    });
}

int64_t draw_fa_svc(const uint64_t a[6]) {
    std::string name;
    if (!text_arg(a[4], &name, MAX_LABEL)) return NAPI_WIN_BAD_ARGUMENT;
    return on_surface(a[0], [&](Canvas& p) {
        return draw_named_graphic(p, coord(a[1]), coord(a[2]), (uint32_t)a[3], name, a[5] != 0);
    });
}

// handle, x, y, width, height, path: the picture scaled into the rectangle.
int64_t draw_picture_svc(const uint64_t a[6]) {
    uint32_t w = (uint32_t)a[3], h = (uint32_t)a[4];
    if (w > (uint32_t)MAX_SIDE || h > (uint32_t)MAX_SIDE) return NAPI_WIN_NO_MEMORY;
    Canvas pic, scaled;
    int64_t r = load_picture(a[5], &pic);
    if (r == NAPI_WIN_OK) scale_picture(pic, w ? (int)w : pic.w, h ? (int)h : pic.h, &scaled);
    return on_surface(a[0], [&](Canvas& p) {
        if (r == NAPI_WIN_OK) blit(p, coord(a[1]), coord(a[2]), scaled);
        return r;
    });
}

int64_t picture_size_svc(const uint64_t a[6]) {
    Canvas pic;
    int64_t r = load_picture(a[2], &pic);
    if (r != NAPI_WIN_OK) pic.w = pic.h = 0;
    if (!put<UINT32>(a[0], (UINT32)pic.w) || !put<UINT32>(a[1], (UINT32)pic.h)) return NAPI_WIN_BAD_ARGUMENT;
    return r;
}

// --- pixel buffers --------------------------------------------------------

// The rectangle of a[1..4] row by row, left to right: fn(buffer index, the
// window's pixel, or null when it lies outside the window).
template <class F>
void each_pixel(Canvas& p, const uint64_t a[6], F fn) {
    uint64_t w = (uint32_t)a[3], h = (uint32_t)a[4];
    int64_t x0 = coord(a[1]), y0 = coord(a[2]);
    for (uint64_t y = 0; y < h; y++)
        for (uint64_t x = 0; x < w; x++) {
            int64_t px = x0 + (int64_t)x, py = y0 + (int64_t)y;
            fn((size_t)(y * w + x), px < p.w && py < p.h ? &p.row((int)py)[px] : nullptr);
        }
}

// Pixels outside the window read as 0 (black, and alpha 0).
template <class Pixel>
int64_t read_pixels(const uint64_t a[6]) {
    uint64_t n = (uint64_t)(uint32_t)a[3] * (uint32_t)a[4];
    if (!a[5] || n > MAX_BUFFER) return NAPI_WIN_BAD_ARGUMENT;
    std::vector<Pixel> buf(n);
    int64_t r = on_surface(a[0], [&](Canvas& p) {
        each_pixel(p, a, [&](size_t i, uint32_t* px) {
            uint32_t v = px ? *px : 0;
            uint8_t c[4] = {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
            memcpy(&buf[i], c, sizeof(Pixel));
        });
        return (int64_t)NAPI_WIN_OK;
    });
    if (r == NAPI_WIN_OK && guest_write((void*)a[5], buf.data(), n * sizeof(Pixel)) != 0) r = NAPI_WIN_BAD_ARGUMENT;
    return r;
}

// NCOLOR pixels replace the window's; NCOLORA pixels blend by their alpha.
template <class Pixel>
int64_t write_pixels(const uint64_t a[6]) {
    uint64_t n = (uint64_t)(uint32_t)a[3] * (uint32_t)a[4];
    if (!a[5] || n > MAX_BUFFER) return NAPI_WIN_BAD_ARGUMENT;
    std::vector<Pixel> buf(n);
    if (guest_read(buf.data(), (const void*)a[5], n * sizeof(Pixel)) != 0) return NAPI_WIN_BAD_ARGUMENT;
    return on_surface(a[0], [&](Canvas& p) {
        each_pixel(p, a, [&](size_t i, uint32_t* px) {
            uint8_t c[4] = {0, 0, 0, 0xFF};
            memcpy(c, &buf[i], sizeof(Pixel));
            if (px) *px = blend_over(*px, (uint32_t)c[0] << 24 | (uint32_t)c[1] << 16 | (uint32_t)c[2] << 8 | c[3]);
        });
        return (int64_t)NAPI_WIN_OK;
    });
}

// --- buttons and menus ----------------------------------------------------

// handle, x, y, CRLid, label.
int64_t add_button(const uint64_t a[6], bool emphasised) {
    std::string label;
    if (!text_arg(a[4], &label, MAX_LABEL)) return NAPI_WIN_BAD_ARGUMENT;
    Lock l(g_win_mu);
    Win* w = find_window(a[0]);
    if (!w) return NAPI_WIN_BAD_HANDLE;
    Button b{a[3], (int)std::min<uint64_t>(a[1], MAX_SIDE), (int)std::min<uint64_t>(a[2], MAX_SIDE), 0, 0,
             emphasised, label};
    button_size(b.label, &b.w, &b.h);
    auto same = std::find_if(w->buttons.begin(), w->buttons.end(), [&](const Button& o) { return o.id == b.id; });
    if (same != w->buttons.end()) w->buttons.erase(same);
    else if (w->buttons.size() >= MAX_BUTTONS) return NAPI_WIN_NO_MEMORY;
    w->buttons.push_back(b);
    window_shown_changed(*w);
    return NAPI_WIN_OK;
}

int64_t button_svc(const uint64_t a[6]) { return add_button(a, false); }
int64_t button_emp_svc(const uint64_t a[6]) { return add_button(a, true); }

int64_t delete_button(const uint64_t a[6]) {
    Lock l(g_win_mu);
    Win* w = find_window(a[0]);
    if (!w) return NAPI_WIN_BAD_HANDLE;
    auto it = std::find_if(w->buttons.begin(), w->buttons.end(), [&](const Button& b) { return b.id == a[1]; });
    if (it == w->buttons.end()) return NAPI_WIN_BAD_ARGUMENT;
    if (w->has_pressed && w->pressed == a[1]) w->has_pressed = false;
    w->buttons.erase(it);
    window_shown_changed(*w);
    return NAPI_WIN_OK;
}

// handle, items, count: the entries and labels are copied.
int64_t register_menu(const uint64_t a[6]) {
    if (a[2] > MAX_MENU) return NAPI_WIN_NO_MEMORY;
    std::vector<RightMenuItem> items(a[2]);
    std::vector<MenuItem> menu;
    if (a[2] && (!a[1] || guest_read(items.data(), (const void*)a[1], a[2] * sizeof(RightMenuItem)) != 0))
        return NAPI_WIN_BAD_ARGUMENT;
    for (const RightMenuItem& it : items) {
        menu.push_back({it.CRLid, ""});
        if (it.text && !text_arg((uint64_t)it.text, &menu.back().label, MAX_LABEL)) return NAPI_WIN_BAD_ARGUMENT;
    }
    Lock l(g_win_mu);
    Win* w = find_window(a[0]);
    if (!w) return NAPI_WIN_BAD_HANDLE;
    w->menu = std::move(menu);
    if (w->menu_open) w->menu_open = false, window_shown_changed(*w);
    return NAPI_WIN_OK;
}

int64_t delete_menu(const uint64_t a[6]) {
    Lock l(g_win_mu);
    Win* w = find_window(a[0]);
    if (!w) return NAPI_WIN_BAD_HANDLE;
    w->menu.clear();
    if (w->menu_open) w->menu_open = false, window_shown_changed(*w);
    return NAPI_WIN_OK;
}

// Every window service notes that the program is busy drawing, so that
// scripted input waits until it is done.
template <int64_t (*F)(const uint64_t*)>
int64_t busy(const uint64_t a[6]) {
    note_window_call(true);
    int64_t r = F(a);
    note_window_call(false);
    return r;
}

const Service rows[] = {
    {SYS_CREATEWINDOW, "CreateWindow", busy<create_window>, "xx----"},
    {SYS_SETWINDOWTITLE, "SetWindowTitle", busy<set_title>, "us----"},
    {SYS_CLOSEWINDOW, "CloseWindow", busy<close_window>, "u-----"},
    {SYS_SETICON, "SetIcon", busy<set_icon>, "us----"},
    {SYS_GETWINDOWSIZE, "GetWindowSize", busy<get_window_size>, "uxx---"},
    {SYS_SETMSGPRCOR, "SetMsgPrcor", busy<set_processor>, "ux----"},
    {SYS_REFRESHWINDOW, "RefreshWindow", busy<refresh>, "u-----"},
    {SYS_REFRESHPARTWINDOW, "RefreshPartWindow", busy<refresh_part>, "uuuuu-"},
    {SYS_DRAWPOINT, "DrawPoint", busy<draw_point>, "uuux--"},
    {SYS_DRAWLINE, "DrawLine", busy<draw_line_svc>, "uuuuux"},
    {SYS_DRAWRECT, "DrawRect", busy<draw_rect_svc>, "uuuuux"},
    {SYS_FILLRECT, "FillRect", busy<fill_rect_svc>, "uuuuux"},
    {SYS_DRAWTEXT, "DrawText", busy<draw_text_svc>, "uuusux"},
    {SYS_DRAWTEXTL, "DrawTextl", busy<draw_text_width_svc>, "uxsuxx"},
    {SYS_DRAWSWTEXT, "DrawSWText", busy<draw_text_svc>, "uuusux"},
    {SYS_CALCTEXTWIDTH, "CalcTextWidth", busy<text_width_svc>, "su----"},
    {SYS_DRAWSVG, "DrawSvg", busy<draw_svg_svc>, "uuuusu"},
    {SYS_DRAWFA, "DrawFA", busy<draw_fa_svc>, "uuuusu"},
    {SYS_DRAWBMP, "DrawBMP", busy<draw_picture_svc>, "uuuuus"},
    {SYS_DRAWPNG, "DrawPNG", busy<draw_picture_svc>, "uuuuus"},
    {SYS_DRAWPICTURE, "DrawPicture", busy<draw_picture_svc>, "uuuuus"},
    {SYS_GETPICSIZE, "GetPicSize", busy<picture_size_svc>, "xxs---"},
    {SYS_READBUFFER, "ReadBuffer", busy<read_pixels<NCOLOR>>, "uuuuux"},
    {SYS_WRITEBUFFER, "WriteBuffer", busy<write_pixels<NCOLOR>>, "uuuuux"},
    {SYS_WRITEBUFFERA, "WriteBufferA", busy<write_pixels<NCOLORA>>, "uuuuux"},
    {SYS_READBUFFERA, "ReadBufferA", busy<read_pixels<NCOLORA>>, "uuuuux"},
    {SYS_BUTTON, "Button", busy<button_svc>, "uuuus-"},
    {SYS_BUTTONEMP, "ButtonEmp", busy<button_emp_svc>, "uuuus-"},
    {SYS_DELETEBUTTON, "DeleteButton", busy<delete_button>, "uu----"},
    {SYS_REGISTERRIGHTMENU, "RegisterRightButtonMenu", busy<register_menu>, "uxu---"},
    {SYS_DELETERIGHTMENU, "DeleteRightButtonMenu", busy<delete_menu>, "u-----"},
};

}  // namespace

void window_shown_changed(Win& w) { display_update(w.handle); }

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
    if (base.size() < 5 || strcasecmp(base.c_str() + base.size() - 4, ".png") != 0)
        return "the name must end in .png";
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

bool windows_init() {
    pthread_atfork(nullptr, nullptr, forked_child);
    if (g_opt.screenshot) {
        std::string why = screenshot_problem(g_opt.screenshot);
        if (!why.empty()) {
            fprintf(stderr, "norvane-run: --screenshot %s: %s\n", g_opt.screenshot, why.c_str());
            return false;
        }
    }
    std::string error;
    if (g_opt.display && !display_open(&error)) {
        fprintf(stderr, "norvane-run: --display: no display to show the windows on (%s)\n", error.c_str());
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
    if (!any) fprintf(stderr, "norvane-run: no screenshot written: the program opened no window\n");
    else write_screenshots(g_opt.screenshot);
}

SERVICE_FAMILY(windows_family, "windows", rows);
