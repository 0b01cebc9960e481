// The window system of norvane-run: windows, their pixels, controls, and the
// pieces that draw, show and feed them. Shared by windows.cpp and win_*.cpp.
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A picture in the colour encoding 0xRRGGBBAA, row by row from the top.
struct Canvas {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    // A whole picture of NCOLORs as the program handed it over, kept as it
    // came (held: px is out of date) until its pixels are needed; settle()
    // converts it into px. Headless, frame after frame is one copy each.
    std::vector<uint8_t> rgb;
    bool held = false;
    void resize(int w_, int h_, uint32_t fill) { w = w_, h = h_, px.assign((size_t)w_ * h_, fill), held = false; }
    uint32_t* row(int y) { return px.data() + (size_t)y * w; }
    void settle();  // windows.cpp
};

struct Button {
    uint64_t id;
    int x, y, w, h;
    bool emphasised;
    std::string label;
};

struct MenuItem {
    uint64_t id;
    std::string label;
};

struct Win {
    uint64_t handle;
    std::string title;
    uint8_t sets;
    Canvas surface;  // what the program draws
    // The surface as of the last refresh, kept only once the program draws
    // after it: until then (shown_is_surface) the surface itself is what is
    // shown, so a refresh copies nothing. Kept only when something can look
    // at what windows show (keep_shown, see pictures_seen): otherwise the
    // surface is the one picture, and frame after frame lands in the same
    // memory.
    Canvas shown;
    bool shown_is_surface = true;
    bool keep_shown = true;
    Canvas icon;
    uint64_t processor = 0;  // the guest's MsgPrcor, or 0
    std::vector<Button> buttons;
    std::vector<MenuItem> menu;
    bool menu_open = false;  // the right-button menu is on screen at menu_x, menu_y
    int menu_x = 0, menu_y = 0;
    uint64_t pressed = 0;  // button held down (its id), when has_pressed
    bool has_pressed = false;
    bool swallow_up = false;  // the press chose from the menu: its release is no message
    bool swallow_escape_up = false;  // Escape closed the menu: its release is no message

    // The pixels the window shows (as of the last refresh).
    Canvas& visible() {
        Canvas& c = shown_is_surface ? surface : shown;
        c.settle();
        return c;
    }
    // The surface, its pixels up to date, to draw on or read.
    Canvas& pixels() {
        surface.settle();
        return surface;
    }
    // Called before the surface changes, to keep what is shown. A change
    // that replaces every pixel of the surface takes the other buffer
    // instead of copying into it.
    void before_drawing(bool replaces_all = false) {
        if (!shown_is_surface || !keep_shown) return;
        if (replaces_all) std::swap(shown, surface);
        else shown.px = pixels().px, shown.held = false;
        shown_is_surface = false;
    }
    // A refresh: the surface becomes what is shown.
    void refreshed() { shown_is_surface = true; }
};

constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr int MAX_SIDE = 8192;  // largest window, picture or SVG side in pixels

// All windows, under g_win_mu. Services, the input thread and the display
// thread take the lock briefly; nobody holds it while the program runs.
extern std::mutex g_win_mu;
extern std::map<uint64_t, std::unique_ptr<Win>> g_windows;
Win* find_window(uint64_t handle);  // caller holds g_win_mu

// Drawing into a pixmap (win_draw.cpp). Everything clips to the pixmap.
// Colours blend by their alpha (times coverage/255) over opaque pixels.
uint32_t blend_over(uint32_t dst, uint32_t color, unsigned coverage = 255);
void blend_pixel(Canvas& p, int64_t x, int64_t y, uint32_t color, unsigned coverage = 255);
void draw_line(Canvas& p, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t color);
void draw_rect(Canvas& p, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t color, bool fill);
// Blends src (straight alpha) with its top left at (x, y).
void blit(Canvas& dst, int64_t x, int64_t y, const Canvas& src);
// The window as it is shown: the last refreshed pixels with buttons and the open menu.
void compose(Win& w, Canvas& out);
// Controls' geometry, shared by drawing and hit-testing.
void button_size(const std::string& label, int* w, int* h);
const Button* button_at(const Win& w, int x, int y);
void menu_rect(const Win& w, int* x, int* y, int* mw, int* mh);
int menu_item_at(const Win& w, int x, int y);  // index, or -1
void menu_item_centre(const Win& w, int index, int* x, int* y);

// Text (win_text.cpp): size is the height of the line in pixels. Laid out and
// drawn with the desktop's libraries (win_shape.cpp), or with DejaVu Sans
// alone (stb_truetype) where those cannot be loaded.
int64_t text_width(const char* s, uint32_t size);
int64_t draw_text(Canvas& p, int64_t x, int64_t y, const char* s, uint32_t size, uint32_t color);
// The line measured (p null) or drawn with its width in *width; false when the
// libraries cannot be loaded.
bool shaped_text(Canvas* p, int64_t x, int64_t y, const char* s, uint32_t size, uint32_t color, int64_t* width);
// A named Font Awesome graphic in a width-by-width square; negative NAPI_WIN_ code on failure.
int64_t draw_named_graphic(Canvas& p, int64_t x, int64_t y, uint32_t width, const std::string& name, bool transparent);

// Pictures (win_picture.cpp; decoding in pic_decode.h). Results are NAPI_WIN_ codes.
int64_t read_root_file(const char* path, std::string* data);
int64_t scale_picture(const Canvas& src, int w, int h, Canvas* out);
int64_t render_svg(const std::string& text, uint32_t width, Canvas* out);  // height chosen from the document
bool write_png(const std::string& path, const Canvas& p);

// Input and messages (win_events.cpp).
enum class InputKind { Registered, Move, Down, Up, RightDown, RightUp, MiddleDown, MiddleUp, Key, KeyDown, KeyUp, Close };
struct Input {
    InputKind kind;
    uint64_t handle;
    int64_t x = 0, y = 0;  // position, or the key's code (Key) or number (KeyDown, KeyUp) in x
};
void post_input(const Input& in);
// A window service begins or ends: the program is busy. draws: the call
// changes what a window holds or shows (not a query, nor a refresh, which
// only shows what was drawn): a program that makes such calls is not idle.
void note_window_call(bool begin, bool draws);
void events_start();                // the input thread, once the first window exists

// Screenshots (windows.cpp): the N-th window the program created (its handle
// is N) goes to base for N = 1, else to base less ".png" plus "-N.png".
std::string screenshot_path(const std::string& base, uint64_t handle);
// Why base cannot name screenshots (no ".png" ending, no writable folder), or "".
std::string screenshot_problem(const std::string& base);
// Writes every open window as it is shown; false (after a message) when a
// file cannot be written.
bool write_screenshots(const std::string& base);

// Whether anything can look at what windows show: --display, --screenshot or
// a screenshot line in the --events script (script_takes_screenshots).
bool pictures_seen();
bool script_takes_screenshots();

// Showing (windows.cpp decides, win_display.cpp shows with SDL).
void window_shown_changed(Win& w);  // caller holds g_win_mu: show the change
void close_window_locked(uint64_t handle);
// --display: starts SDL's video on the display thread; false with SDL's reason.
bool display_open(std::string* error);
bool display_on();  // windows are shown live
void display_create(uint64_t handle);
void display_update(uint64_t handle);
void display_title(uint64_t handle);
void display_destroy(uint64_t handle);
