// Showing windows live (--display): each window is an SDL window of its size,
// title and icon. One thread owns SDL: it makes the windows, copies each
// window's picture to the screen and turns mouse, keyboard and close requests
// into input for the message thread. Services only queue requests for it.

#include "window/win_core.h"
#include "host/message.h"
#include "host/utf8.h"

#include <wincalls.h>

#include <sys/shm.h>
#include <unistd.h>

#include "window/win_dynlib.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <future>
#include <set>
#include <thread>

namespace {

enum class Req { Create, Update, Title, Destroy };

const SdlLib* sdl;  // loaded by display_open before the thread starts
bool g_on;
Uint32 g_wake;  // SDL event type that tells the thread requests are waiting
std::atomic<bool> g_wake_pending{false};
std::mutex g_req_mu;
std::vector<std::pair<Req, uint64_t>> g_requests;
std::map<uint64_t, SDL_Window*> g_shown;
std::map<Uint32, uint64_t> g_by_id;  // SDL window id -> handle

void request(Req r, uint64_t handle) {
    if (!g_on) return;
    {
        std::lock_guard<std::mutex> l(g_req_mu);
        g_requests.push_back({r, handle});
    }
    if (!g_wake_pending.exchange(true)) {
        SDL_Event e{};
        e.type = g_wake;
        sdl->SDL_PushEvent(&e);
    }
}

// The canvas's 0xRRGGBBAA words are SDL's packed RGBA8888.
SDL_Surface* wrap(Canvas& c) {
    return sdl->SDL_CreateRGBSurfaceWithFormatFrom(c.px.data(), c.w, c.h, 32, c.w * 4, SDL_PIXELFORMAT_RGBA8888);
}

void create(uint64_t h) {
    int w, hh;
    std::string title;
    {
        std::lock_guard<std::mutex> l(g_win_mu);
        Win* win = find_window(h);
        if (!win) return;
        w = win->surface.w, hh = win->surface.h, title = win->title;
    }
    SDL_Window* sw = sdl->SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, hh, 0);
    if (!sw) {
        say("cannot show window %lu: %s", (unsigned long)h, sdl->SDL_GetError());
        return;
    }
    g_shown[h] = sw;
    g_by_id[sdl->SDL_GetWindowID(sw)] = h;
}

// SDL's X11 window surfaces share their pixels with the X server through
// System V shared memory created readable and writable by every user; the
// segments this process created are narrowed to its own user.
void private_shm() {
    struct shm_info info;
    int last = shmctl(0, SHM_INFO, (struct shmid_ds*)&info);
    for (int i = 0; i <= last; i++) {
        struct shmid_ds ds;
        int id = shmctl(i, SHM_STAT, &ds);
        if (id < 0 || ds.shm_cpid != getpid() || (ds.shm_perm.mode & 077) == 0) continue;
        ds.shm_perm.mode &= ~077u;
        shmctl(id, IPC_SET, &ds);
    }
}

// The window's pixels straight into the screen's surface when nothing is
// drawn over them and the screen takes 32-bit RGB: one pass, no copy.
bool show_direct(Win& w, SDL_Surface* screen) {
    const Canvas& c = w.visible();
    Uint32 f = screen->format->format;
    if (!w.buttons.empty() || w.menu_open || screen->w != c.w || screen->h != c.h ||
        (f != SDL_PIXELFORMAT_RGB888 && f != SDL_PIXELFORMAT_ARGB8888))
        return false;
    Uint32 alpha = f == SDL_PIXELFORMAT_ARGB8888 ? 0xFF000000u : 0;
    for (int y = 0; y < c.h; y++) {
        const uint32_t* s = c.px.data() + (size_t)y * c.w;
        uint32_t* d = (uint32_t*)((char*)screen->pixels + (size_t)y * screen->pitch);
        for (int x = 0; x < c.w; x++) d[x] = s[x] >> 8 | alpha;  // 0xRRGGBBAA to 0x(AA)RRGGBB
    }
    return true;
}

void update(uint64_t h) {
    auto it = g_shown.find(h);
    if (it == g_shown.end()) return;
    SDL_Surface* screen = sdl->SDL_GetWindowSurface(it->second);
    static std::set<SDL_Surface*> narrowed;
    if (screen && narrowed.insert(screen).second) private_shm();  // a new surface may come with a new segment
    Canvas pic;
    bool direct;
    {
        std::lock_guard<std::mutex> l(g_win_mu);
        Win* w = find_window(h);
        if (!w) return;
        direct = screen && show_direct(*w, screen);
        if (!direct) compose(*w, pic);
    }
    if (direct) {
        sdl->SDL_UpdateWindowSurface(it->second);
        return;
    }
    SDL_Surface* src = wrap(pic);
    if (screen && src) {
        sdl->SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
        sdl->SDL_UpperBlit(src, nullptr, screen, nullptr);
        sdl->SDL_UpdateWindowSurface(it->second);
    }
    sdl->SDL_FreeSurface(src);
}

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
    sdl->SDL_SetWindowTitle(it->second, t.c_str());
    if (icon.w > 0) {
        if (SDL_Surface* s = wrap(icon)) {
            sdl->SDL_SetWindowIcon(it->second, s);  // SDL keeps its own copy
            sdl->SDL_FreeSurface(s);
        }
    }
}

void destroy(uint64_t h) {
    auto it = g_shown.find(h);
    if (it == g_shown.end()) return;
    g_by_id.erase(sdl->SDL_GetWindowID(it->second));
    sdl->SDL_DestroyWindow(it->second);
    g_shown.erase(it);
}

uint64_t handle_of(Uint32 id) {
    auto it = g_by_id.find(id);
    return it == g_by_id.end() ? 0 : it->second;
}

// The KEY message of a key that types no text, or -1.
int64_t key_of(SDL_Keycode k) {
    switch (k) {
    case SDLK_LEFT: return NAPI_KEY_LEFT;
    case SDLK_RIGHT: return NAPI_KEY_RIGHT;
    case SDLK_UP: return NAPI_KEY_UP;
    case SDLK_DOWN: return NAPI_KEY_DOWN;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_TAB: return 9;
    case SDLK_BACKSPACE: return 8;
    case SDLK_ESCAPE: return 27;
    case SDLK_DELETE: return 127;
    default: return -1;  // characters come as text input
    }
}

// A key's number in KEYDOWN and KEYUP, or -1 for a key that has none. SDL
// names a character key by the character it types unshifted.
int64_t key_number(SDL_Keycode k) {
    switch (k) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return NAPI_KEY_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return NAPI_KEY_CTRL;
    case SDLK_LALT:
    case SDLK_RALT: return NAPI_KEY_ALT;
    case SDLK_HOME: return NAPI_KEY_HOME;
    case SDLK_END: return NAPI_KEY_END;
    case SDLK_PAGEUP: return NAPI_KEY_PAGEUP;
    case SDLK_PAGEDOWN: return NAPI_KEY_PAGEDOWN;
    case SDLK_INSERT: return NAPI_KEY_INSERT;
    default: break;
    }
    if (k >= SDLK_F1 && k <= SDLK_F12) return NAPI_KEY_F1 + (k - SDLK_F1);
    if (int64_t named = key_of(k); named >= 0) return named;
    return (k & SDLK_SCANCODE_MASK) || k <= 0 ? -1 : k;
}

// Typed text: one key message per code point.
void post_text(uint64_t h, const char* text) {
    const auto* s = (const unsigned char*)text;
    size_t left = strlen(text);
    while (left) {
        uint32_t c;
        size_t len = utf8_decode(s, left, &c);
        if (len) post_input({InputKind::Key, h, (int64_t)c});
        else len = 1;  // a byte that starts no character is dropped
        s += len, left -= len;
    }
}

// Pointer motion is gathered: only the last position of a run of motions is
// posted, so a slow processor does not fall behind the mouse.
struct Motion {
    bool have = false;
    Input in{InputKind::Move, 0};
    void flush() {
        if (have) post_input(in), have = false;
    }
};

void on_event(const SDL_Event& e, Motion& motion) {
    if (e.type == SDL_MOUSEMOTION) {
        if (uint64_t h = handle_of(e.motion.windowID)) {
            if (motion.have && motion.in.handle != h) motion.flush();
            motion.in = {InputKind::Move, h, e.motion.x, e.motion.y}, motion.have = true;
        }
        return;
    }
    motion.flush();
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        uint64_t h = handle_of(e.button.windowID);
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (!h) break;
        if (e.button.button == SDL_BUTTON_LEFT)
            post_input({down ? InputKind::Down : InputKind::Up, h, e.button.x, e.button.y});
        else if (e.button.button == SDL_BUTTON_RIGHT)
            post_input({down ? InputKind::RightDown : InputKind::RightUp, h, e.button.x, e.button.y});
        else if (e.button.button == SDL_BUTTON_MIDDLE)
            post_input({down ? InputKind::MiddleDown : InputKind::MiddleUp, h, e.button.x, e.button.y});
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (uint64_t h = handle_of(e.key.windowID)) {
            bool down = e.type == SDL_KEYDOWN;
            if (int64_t n = key_number(e.key.keysym.sym); n >= 0)
                post_input({down ? InputKind::KeyDown : InputKind::KeyUp, h, n});
            if (int64_t k = key_of(e.key.keysym.sym); down && k >= 0) post_input({InputKind::Key, h, k});
        }
        break;
    case SDL_TEXTINPUT:
        if (uint64_t h = handle_of(e.text.windowID)) post_text(h, e.text.text);
        break;
    case SDL_WINDOWEVENT:
        if (uint64_t h = handle_of(e.window.windowID)) {
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) post_input({InputKind::Close, h});
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) sdl->SDL_UpdateWindowSurface(g_shown[h]);
        }
        break;
    }
}

void run_requests() {
    std::vector<std::pair<Req, uint64_t>> reqs;
    {
        std::lock_guard<std::mutex> l(g_req_mu);
        reqs.swap(g_requests);
    }
    std::set<uint64_t> dirty;  // one picture per window however many refreshes queued
    for (auto& [r, h] : reqs) {
        switch (r) {
        case Req::Create: create(h), title(h), dirty.insert(h); break;
        case Req::Update: dirty.insert(h); break;
        case Req::Title: title(h); break;
        case Req::Destroy: destroy(h), dirty.erase(h); break;
        }
    }
    for (uint64_t h : dirty) update(h);
}

bool set(const char* var) {
    const char* v = getenv(var);
    return v && *v;
}

// SDL's video on a real display. SDL would fall back to its offscreen and
// dummy drivers, which show nothing: those only when SDL_VIDEODRIVER asks.
std::string init_video() {
    if (set("SDL_VIDEODRIVER")) return sdl->SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? "" : sdl->SDL_GetError();
    std::string why = "no DISPLAY or WAYLAND_DISPLAY is set and no other display was found";
    for (int i = 0; i < sdl->SDL_GetNumVideoDrivers(); i++) {
        std::string name = sdl->SDL_GetVideoDriver(i);
        if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
        if (name == "x11" && !set("DISPLAY")) continue;
        if (name == "wayland" && !set("WAYLAND_DISPLAY")) continue;
        sdl->SDL_SetHint(SDL_HINT_VIDEODRIVER, name.c_str());
        if (sdl->SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return "";
        if (name == "x11") why = std::string("X display \"") + getenv("DISPLAY") + "\": " + sdl->SDL_GetError();
        else if (name == "wayland")
            why = std::string("Wayland \"") + getenv("WAYLAND_DISPLAY") + "\": " + sdl->SDL_GetError();
        else if (name != "KMSDRM") why = sdl->SDL_GetError();  // a console without a screen says little
    }
    return why;
}

void display_thread(std::promise<std::string> ready) {
    sdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");        // Ctrl+C ends norvane-run as usual
    sdl->SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // plain window surfaces, no GPU needed
    sdl->SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    std::string why = init_video();
    if (!why.empty()) {
        ready.set_value(why);
        return;
    }
    g_wake = sdl->SDL_RegisterEvents(1);
    sdl->SDL_StartTextInput();
    ready.set_value("");
    Motion motion;
    for (;;) {
        SDL_Event e;
        // A short timeout as well as the wake event: a lost wake-up only delays.
        if (!sdl->SDL_WaitEventTimeout(&e, 50)) {
            run_requests();
            continue;
        }
        do {
            if (e.type == g_wake) g_wake_pending = false;
            else on_event(e, motion);
        } while (sdl->SDL_PollEvent(&e));
        motion.flush();
        run_requests();
    }
}

}  // namespace

bool display_open(std::string* error) {
    std::string why;
    if (!(sdl = sdl_lib(&why))) {
        *error = "SDL2 cannot be loaded: " + why;
        return false;
    }
    std::promise<std::string> ready;
    std::future<std::string> result = ready.get_future();
    std::thread(display_thread, std::move(ready)).detach();
    *error = result.get();
    g_on = error->empty();
    return g_on;
}

bool display_on() { return g_on; }

void display_create(uint64_t h) { request(Req::Create, h); }
void display_update(uint64_t h) { request(Req::Update, h); }
void display_title(uint64_t h) { request(Req::Title, h); }
void display_destroy(uint64_t h) { request(Req::Destroy, h); }
