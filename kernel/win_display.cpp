// Showing windows on the X display (when DISPLAY is set and --headless is
// not given). One thread owns the X connection: it makes the X windows,
// copies each window's picture to the screen and turns X input into input
// for the message thread. Services only queue requests for it.
#include "kernel.h"
#include "win_core.h"

#include <wincalls.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

enum class Req { Create, Update, Title, Destroy };

Display* g_dpy;
bool g_on;
int g_wake[2];
std::mutex g_req_mu;
std::vector<std::pair<Req, uint64_t>> g_requests;
// g_wake is a non-blocking pipe: any byte written to it wakes the poll in display_thread.
// g_requests is guarded by g_req_mu, and g_on is set once by display_start.
Atom g_delete, g_icon_atom, g_name_atom, g_utf8;

// One shown window. The XImage's data points into pixels, so the vector must not be resized while
// the image exists. Shown entries are only touched on the display thread.
struct Shown {
    ::Window xw;
    XImage* image;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, the X image's memory
};
// g_by_xw maps an X window back to its handle, so on_event can tell which window an event belongs
// to.
std::map<uint64_t, Shown> g_shown;
std::map<::Window, uint64_t> g_by_xw;

// Requests are dropped when no display is open. The wake byte is written after the lock is
// released. If the pipe is full, earlier bytes are still pending, so the poll wakes anyway.
void request(Req r, uint64_t handle) {
    if (!g_on) return;
    {
        std::lock_guard<std::mutex> l(g_req_mu);
        g_requests.push_back({r, handle});
    }
    (void)!write(g_wake[1], "", 1);
}

void put(Shown& s) {
    XPutImage(g_dpy, s.xw, DefaultGC(g_dpy, DefaultScreen(g_dpy)), s.image, 0, 0, 0, 0, (unsigned)s.image->width,
              (unsigned)s.image->height);
}

// Size and title are copied under g_win_mu, and the X calls are made after the lock is released.
// Equal minimum and maximum size hints ask the window manager to keep the window at the surface's
// size.
void create(uint64_t h) {
    int w, hh;
    std::string title;
    {
        std::lock_guard<std::mutex> l(g_win_mu);
        Win* win = find_window(h);
        if (!win) return;
        w = win->surface.w, hh = win->surface.h, title = win->title;
    }
    int scr = DefaultScreen(g_dpy);
    ::Window xw = XCreateSimpleWindow(g_dpy, RootWindow(g_dpy, scr), 0, 0, (unsigned)w, (unsigned)hh, 0,
                                      BlackPixel(g_dpy, scr), WhitePixel(g_dpy, scr));
    XSelectInput(g_dpy, xw, ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask);
    XSetWMProtocols(g_dpy, xw, &g_delete, 1);
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = w;
    hints->min_height = hints->max_height = hh;
    XSetWMNormalHints(g_dpy, xw, hints);
    XFree(hints);
    Shown& s = g_shown[h];
    s.xw = xw;
    // The window starts white until the first update copies its picture in.
    s.pixels.assign((size_t)w * hh, 0xFFFFFF);
    s.image = XCreateImage(g_dpy, DefaultVisual(g_dpy, scr), (unsigned)DefaultDepth(g_dpy, scr), ZPixmap, 0,
                           (char*)s.pixels.data(), (unsigned)w, (unsigned)hh, 32, 0);
    g_by_xw[xw] = h;
    XMapWindow(g_dpy, xw);
}

// compose runs under g_win_mu. The copy then stops at the shorter of the two buffers.
void update(uint64_t h) {
    auto it = g_shown.find(h);
    if (it == g_shown.end()) return;
    Canvas pic;
    {
        std::lock_guard<std::mutex> l(g_win_mu);
        Win* w = find_window(h);
        if (!w) return;
        compose(*w, pic);
    }
    // Canvas pixels are shifted from 0xRRGGBBAA to the X layout 0x00RRGGBB, e.g. 0x11223344
    // becomes 0x00112233.
    for (size_t i = 0; i < pic.px.size() && i < it->second.pixels.size(); i++) it->second.pixels[i] = pic.px[i] >> 8;
    put(it->second);
}

// Sets the title as both the plain name and _NET_WM_NAME in UTF-8. An icon is only sent when the
// window has one, i.e. its width is above 0.
void title(uint64_t h) {
    auto it = g_shown.find(h);
    if (it == g_shown.end()) return;
    std::string t;
    Canvas icon;
    {
        std::lock_guard<std::mutex> l(g_win_mu);
        Win* w = find_window(h);
        if (!w) return;
        t = w->title, icon = w->icon;
    }
    ::Window xw = it->second.xw;
    XStoreName(g_dpy, xw, t.c_str());
    XChangeProperty(g_dpy, xw, g_name_atom, g_utf8, 8, PropModeReplace, (const unsigned char*)t.data(), (int)t.size());
    if (icon.w > 0) {
        // Width, height, then 0xAARRGGBB pixels, each in a long.
        std::vector<unsigned long> data{(unsigned long)icon.w, (unsigned long)icon.h};
        // Moves the low alpha byte to the top, e.g. 0x112233FF becomes 0xFF112233.
        for (uint32_t v : icon.px) data.push_back((unsigned long)((v & 0xFF) << 24 | v >> 8));
        XChangeProperty(g_dpy, xw, g_icon_atom, XA_CARDINAL, 32, PropModeReplace, (const unsigned char*)data.data(),
                        (int)data.size());
    }
}

void destroy(uint64_t h) {
    auto it = g_shown.find(h);
    if (it == g_shown.end()) return;
    // Without clearing data, XDestroyImage would free memory the vector owns. Both maps are then
    // cleared of the window.
    it->second.image->data = nullptr;  // the vector owns the pixels
    XDestroyImage(it->second.image);
    XDestroyWindow(g_dpy, it->second.xw);
    g_by_xw.erase(it->second.xw);
    g_shown.erase(it);
}

// Arrows map to the NAPI key codes, Return and keypad Enter to 13, and Delete to 127. Other keys
// give the first byte of their text, or -1 when they have none (a lone Shift), which on_event
// drops.
int64_t key_of(XKeyEvent& e) {
    char buf[8];
    KeySym ks;
    int n = XLookupString(&e, buf, sizeof buf, &ks, nullptr);
    switch (ks) {
    case XK_Left: return NAPI_KEY_LEFT;
    case XK_Right: return NAPI_KEY_RIGHT;
    case XK_Up: return NAPI_KEY_UP;
    case XK_Down: return NAPI_KEY_DOWN;
    case XK_Return: case XK_KP_Enter: return 13;
    case XK_Delete: return 127;
    default: return n > 0 ? (unsigned char)buf[0] : -1;
    }
}

void on_event(XEvent& e) {
    auto it = g_by_xw.find(e.xany.window);
    if (it == g_by_xw.end()) return;
    uint64_t h = it->second;
    switch (e.type) {
    // A count of 0 marks the last Expose of a series, so the whole image is put once.
    case Expose:
        if (e.xexpose.count == 0) put(g_shown[h]);
        break;
    // The left button gives presses and releases, while the right button only gives presses.
    case ButtonPress:
        if (e.xbutton.button == Button1) post_input({InputKind::Down, h, e.xbutton.x, e.xbutton.y});
        else if (e.xbutton.button == Button3) post_input({InputKind::RightDown, h, e.xbutton.x, e.xbutton.y});
        break;
    case ButtonRelease:
        if (e.xbutton.button == Button1) post_input({InputKind::Up, h, e.xbutton.x, e.xbutton.y});
        break;
    case MotionNotify:
        // Queued motion for the same window is drained first, so only the latest pointer position
        // is posted.
        while (XCheckTypedWindowEvent(g_dpy, e.xany.window, MotionNotify, &e)) {}
        post_input({InputKind::Move, h, e.xmotion.x, e.xmotion.y});
        break;
    case KeyPress:
        if (int64_t k = key_of(e.xkey); k >= 0) post_input({InputKind::Key, h, k});
        break;
    case ClientMessage:
        if ((Atom)e.xclient.data.l[0] == g_delete) post_input({InputKind::Close, h});
        break;
    }
}

// Each round drains X events, then takes the whole request list under the lock, so services never
// wait on X calls. If flushing brought in more events, the loop goes round again without sleeping.
// Otherwise it blocks on both the X connection and the wake pipe, then empties the pipe; the read
// cannot block because the pipe is non-blocking.
void display_thread() {
    for (;;) {
        while (XPending(g_dpy)) {
            XEvent e;
            XNextEvent(g_dpy, &e);
            on_event(e);
        }
        std::vector<std::pair<Req, uint64_t>> reqs;
        {
            std::lock_guard<std::mutex> l(g_req_mu);
            reqs.swap(g_requests);
        }
        for (auto& [r, h] : reqs) {
            switch (r) {
            case Req::Create: create(h), title(h), update(h); break;
            case Req::Update: update(h); break;
            case Req::Title: title(h); break;
            case Req::Destroy: destroy(h); break;
            }
        }
        XFlush(g_dpy);
        if (XPending(g_dpy)) continue;
        struct pollfd p[2] = {{ConnectionNumber(g_dpy), POLLIN, 0}, {g_wake[0], POLLIN, 0}};
        poll(p, 2, -1);
        if (p[1].revents & POLLIN) {
            char buf[256];
            (void)!read(g_wake[0], buf, sizeof buf);
        }
    }
}

// Returns false when headless, when DISPLAY is empty, when the display cannot be opened, or when
// its visual does not match the 0x00RRGGBB pixel layout used by Shown. The atoms are interned
// before the thread starts, so it never sees them unset.
bool open_display() {
    if (g_opt.headless) return false;
    const char* name = getenv("DISPLAY");
    if (!name || !*name) return false;
    g_dpy = XOpenDisplay(nullptr);
    if (!g_dpy) {
        fprintf(stderr, "norvane-run: cannot open the display \"%s\"; windows are kept without being shown\n", name);
        return false;
    }
    Visual* v = DefaultVisual(g_dpy, DefaultScreen(g_dpy));
    int depth = DefaultDepth(g_dpy, DefaultScreen(g_dpy));
    if ((depth != 24 && depth != 32) || v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF) {
        fprintf(stderr, "norvane-run: the display \"%s\" is not 24-bit true colour; windows are kept without being shown\n", name);
        XCloseDisplay(g_dpy);
        return false;
    }
    if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    g_delete = XInternAtom(g_dpy, "WM_DELETE_WINDOW", False);
    g_icon_atom = XInternAtom(g_dpy, "_NET_WM_ICON", False);
    g_name_atom = XInternAtom(g_dpy, "_NET_WM_NAME", False);
    g_utf8 = XInternAtom(g_dpy, "UTF8_STRING", False);
    std::thread(display_thread).detach();
    return true;
}

}  // namespace

// call_once opens the display at most once. Any concurrent callers wait for the result.
bool display_start() {
    static std::once_flag once;
    std::call_once(once, [] { g_on = open_display(); });
    return g_on;
}

// Each of these only queues work for the display thread and does nothing when no display is on.
void display_create(uint64_t h) { request(Req::Create, h); }
void display_update(uint64_t h) { request(Req::Update, h); }
void display_title(uint64_t h) { request(Req::Title, h); }
void display_destroy(uint64_t h) { request(Req::Destroy, h); }
