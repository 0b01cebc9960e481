// Input and messages: one thread of norvane-run turns input (from the X
// display or the --events script) into messages and calls the windows'
// processors with them, one at a time. Without a display, once the script is
// played out and the program is quiet, every open window is closed as if the
// user had closed it.
#include "kernel.h"
#include "win_core.h"

#include <wincalls.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using Lock = std::lock_guard<std::mutex>;

// Scripted input waits until no window call was made for this long: the
// program has finished drawing what the last input caused.
constexpr int64_t QUIET_MS = 100;

// g_q_mu guards g_queue. g_q_cv wakes the input thread when post_input adds an input to the back
// of the queue.
std::mutex g_q_mu;
std::condition_variable g_q_cv;
std::deque<Input> g_queue;
// Milliseconds on the steady clock of the most recent window call, written by note_window_call. It
// is atomic because it is written outside any lock and read by the input thread.
std::atomic<int64_t> g_last_call{0};

// One parsed line of the events script. line is kept only to name the line in error messages.
struct Event {
    int line;
    std::string verb;
    int64_t x = 0, y = 0, n = 0;  // position, menu entry, key code or milliseconds in x
};
// The script in file order. The input thread walks it once with its own index.
std::vector<Event> g_script;
std::string g_script_path;

// A monotonic clock, so changing the wall clock cannot make the quiet check pass or stall.
int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// x goes in the high 32 bits and y in the low 32 bits, each cut to 32 bits. For example, x=3 and
// y=5 give 0x0000000300000005.
uint64_t pack(int64_t x, int64_t y) { return (uint64_t)(uint32_t)x << 32 | (uint32_t)y; }

// The processor is looked up under g_win_mu but called after the lock is released, so its own
// window calls can take the lock. A closed window, or one with no processor, drops the message.
void deliver(uint64_t handle, uint64_t msg, uint64_t value) {
    uint64_t fn;
    {
        Lock l(g_win_mu);
        Win* w = find_window(handle);
        if (!w || !w->processor) return;
        fn = w->processor;
    }
    call_guest(fn, msg, handle, value);
}

// Hit-tests one input against the window's controls and delivers what it means.
void handle(const Input& in) {
    // Messages are collected under the lock and delivered after it is released, for the same
    // reason as in deliver.
    std::vector<std::pair<uint64_t, uint64_t>> msgs;  // message, value
    bool close = false;
    {
        Lock l(g_win_mu);
        Win* w = find_window(in.handle);
        if (!w) return;
        // at keeps the raw position for messages. x and y are clamped to -1..MAX_SIDE for
        // hit-testing only; for example, in.x = -50 gives x = -1.
        uint64_t at = pack(in.x, in.y);
        int x = (int)std::max<int64_t>(-1, std::min<int64_t>(in.x, MAX_SIDE));
        int y = (int)std::max<int64_t>(-1, std::min<int64_t>(in.y, MAX_SIDE));
        switch (in.kind) {
        case InputKind::Registered:
            msgs = {{NAPI_MSG_CREATE, pack(w->surface.w, w->surface.h)}, {NAPI_MSG_PAINT, 0}};
            break;
        case InputKind::Move: msgs = {{NAPI_MSG_MOUSEMOVE, at}}; break;
        case InputKind::Down:
            if (w->menu_open) {  // a press anywhere closes the menu; on an entry it chooses it
                int i = menu_item_at(*w, x, y);
                if (i >= 0 && i < (int)w->menu.size()) msgs = {{NAPI_MSG_MENU, w->menu[i].id}};
                w->menu_open = false;
                // The release that follows the press which closed the menu must not reach the
                // program as a mouse-up.
                w->swallow_up = true;
                window_shown_changed(*w);
            } else if (const Button* b = button_at(*w, x, y)) {
                // A press on a button delivers nothing yet; only the matching release in the Up
                // case makes a click.
                w->pressed = b->id, w->has_pressed = true;
            } else {
                msgs = {{NAPI_MSG_MOUSEDOWN, at}};
            }
            break;
        case InputKind::Up:
            if (w->swallow_up) {
                w->swallow_up = false;
            } else if (w->has_pressed) {  // a click: pressed and released on the same button
                w->has_pressed = false;
                const Button* b = button_at(*w, x, y);
                // A release off the pressed button delivers nothing, and the press is forgotten
                // either way.
                if (b && b->id == w->pressed) msgs = {{NAPI_MSG_BUTTON, b->id}};
            } else {
                msgs = {{NAPI_MSG_MOUSEUP, at}};
            }
            break;
        case InputKind::RightDown:
            // A window with menu entries opens its menu at the press point instead of getting a
            // right-click message.
            if (!w->menu.empty()) {
                w->menu_open = true, w->menu_x = x, w->menu_y = y;
                window_shown_changed(*w);
            } else {
                msgs = {{NAPI_MSG_RCLICK, at}};
            }
            break;
        case InputKind::Key:
            // Key 27 (Escape in KEY_NAMES) closes an open menu without reaching the program. Every
            // other key is delivered, even while the menu is open.
            if (w->menu_open && in.x == 27) {
                w->menu_open = false;
                window_shown_changed(*w);
            } else {
                msgs = {{NAPI_MSG_KEY, (uint64_t)in.x}};
            }
            break;
        case InputKind::Close:
            // The processor gets the close message while the window still exists; the window is
            // removed only after delivery.
            msgs = {{NAPI_MSG_CLOSE, 0}};
            close = true;
            break;
        }
    }
    // deliver looks the window up again for each message, so if the processor closes its window,
    // the remaining messages are dropped.
    for (auto& m : msgs) deliver(in.handle, m.first, m.second);
    if (close) {
        Lock l(g_win_mu);
        close_window_locked(in.handle);
    }
}

// The last key of g_windows, or 0 when no window is open.
uint64_t newest_window() {
    Lock l(g_win_mu);
    return g_windows.empty() ? 0 : g_windows.rbegin()->first;
}

// Script events call handle directly rather than going through the queue. A click is a press and a
// release at the same point.
void play(const Event& e, uint64_t target) {
    const std::string& v = e.verb;
    if (v == "click") {
        handle({InputKind::Down, target, e.x, e.y});
        handle({InputKind::Up, target, e.x, e.y});
    } else if (v == "down") {
        handle({InputKind::Down, target, e.x, e.y});
    } else if (v == "up") {
        handle({InputKind::Up, target, e.x, e.y});
    } else if (v == "move") {
        handle({InputKind::Move, target, e.x, e.y});
    } else if (v == "rclick") {
        handle({InputKind::RightDown, target, e.x, e.y});
    } else if (v == "key") {
        handle({InputKind::Key, target, e.x});
    } else if (v == "close") {
        handle({InputKind::Close, target});
    } else if (v == "menu") {
        // Opens the menu at X Y, then clicks the centre of entry N. If the window has no menu,
        // this press is delivered as a right-click instead and the error below is written.
        handle({InputKind::RightDown, target, e.x, e.y});
        int cx = 0, cy = 0;
        bool ok;
        {
            Lock l(g_win_mu);
            Win* w = find_window(target);
            ok = w && w->menu_open && e.n < (int64_t)w->menu.size();
            if (ok) menu_item_centre(*w, (int)e.n, &cx, &cy);
        }
        if (!ok) {
            fprintf(stderr, "norvane-run: %s:%d: the window has no right-button menu entry %ld\n",
                    g_script_path.c_str(), e.line, (long)e.n);
            return;
        }
        handle({InputKind::Down, target, cx, cy});
        handle({InputKind::Up, target, cx, cy});
    }
}

// Each pass does one thing, in order of preference: take a queued input, run a wait event, or,
// once the program is quiet, play the next script event or close the newest window.
void input_thread() {
    // Threads started from a service inherit the trap's blocked SIGSYS; the
    // program's calls from a processor need it.
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGSYS);
    pthread_sigmask(SIG_UNBLOCK, &s, nullptr);
    prepare_guest_thread();
    size_t next = 0;
    for (;;) {
        Input in;
        bool have = false;
        {
            std::unique_lock<std::mutex> lk(g_q_mu);
            // The 10 ms bound lets the loop check the script and the quiet time even when no input
            // arrives.
            g_q_cv.wait_for(lk, std::chrono::milliseconds(10), [] { return !g_queue.empty(); });
            if (!g_queue.empty()) in = g_queue.front(), g_queue.pop_front(), have = true;
        }
        if (have) {
            handle(in);
            continue;
        }
        // A wait runs without the quiet check or a window. Its length was held to 0..3600000 ms
        // when the script was loaded.
        if (next < g_script.size() && g_script[next].verb == "wait") {
            std::this_thread::sleep_for(std::chrono::milliseconds(g_script[next++].x));
            continue;
        }
        // For example, a last call at 1000 ms and now at 1050 ms gives 50 < 100, so the loop keeps
        // waiting.
        if (now_ms() - g_last_call < QUIET_MS) continue;
        uint64_t target = newest_window();
        if (!target) continue;
        // Once the script is played out and display_start() returns false, one window is closed
        // per pass, newest first.
        if (next < g_script.size()) play(g_script[next++], target);
        else if (!display_start()) handle({InputKind::Close, target});
    }
}

const struct {
    const char* name;
    int64_t code;
} KEY_NAMES[] = {
    {"Enter", 13}, {"Tab", 9}, {"Backspace", 8}, {"Escape", 27}, {"Delete", 127}, {"Space", ' '},
    {"Left", NAPI_KEY_LEFT}, {"Right", NAPI_KEY_RIGHT}, {"Up", NAPI_KEY_UP}, {"Down", NAPI_KEY_DOWN},
};

// One character (its code point) or a key name; -1 when neither.
int64_t key_code(const std::string& k) {
    // Names are tried first and compared ignoring case, so "space" gives 32.
    for (const auto& n : KEY_NAMES)
        if (strcasecmp(k.c_str(), n.name) == 0) return n.code;
    const auto* s = (const unsigned char*)k.c_str();
    // The lead byte gives the UTF-8 length, and a stray continuation byte gives 0. For example,
    // "é" (C3 A9) has length 2: 0xC3 & 0x1F = 3, and 3<<6 | 0x29 = 233. An empty string fails
    // because its size 0 is not 1.
    int len = s[0] < 0x80 ? 1 : s[0] >= 0xF0 ? 4 : s[0] >= 0xE0 ? 3 : s[0] >= 0xC0 ? 2 : 0;
    if (len == 0 || (int)k.size() != len) return -1;
    int64_t c = len == 1 ? s[0] : s[0] & (0x7F >> len);
    for (int i = 1; i < len; i++) {
        if ((s[i] & 0xC0) != 0x80) return -1;
        c = c << 6 | (s[i] & 0x3F);
    }
    return c;
}

}  // namespace

// May be called from any thread. The notify comes after the lock is released, so the woken thread
// does not block on it.
void post_input(const Input& in) {
    {
        Lock l(g_q_mu);
        g_queue.push_back(in);
    }
    g_q_cv.notify_one();
}

void note_window_call() { g_last_call = now_ms(); }

// call_once starts a single detached thread however often this is called.
void events_start() {
    static std::once_flag once;
    std::call_once(once, [] { std::thread(input_thread).detach(); });
}

// Reading stops at the first bad line. Events from earlier lines stay in g_script, but the false
// result reports the failure.
bool load_events(const char* path) {
    std::ifstream f(path);
    if (!f) {
        fprintf(stderr, "norvane-run: cannot read the events file %s\n", path);
        return false;
    }
    g_script_path = path;
    std::string text;
    for (int line = 1; std::getline(f, text); line++) {
        std::istringstream in(text);
        Event e;
        e.line = line;
        // Blank lines are skipped, as are lines whose first word starts with '#'.
        if (!(in >> e.verb) || e.verb[0] == '#') continue;
        std::string key, extra;
        bool ok;
        const std::string& v = e.verb;
        if (v == "click" || v == "down" || v == "up" || v == "move" || v == "rclick")
            ok = bool(in >> e.x >> e.y) && e.x >= 0 && e.y >= 0;
        else if (v == "menu")
            ok = bool(in >> e.x >> e.y >> e.n) && e.x >= 0 && e.y >= 0 && e.n >= 0;
        else if (v == "key")
            ok = bool(in >> key) && (e.x = key_code(key)) >= 0;
        else if (v == "wait")
            ok = bool(in >> e.x) && e.x >= 0 && e.x <= 3600000;
        else
            ok = v == "close";
        // Any word left after the expected arguments makes the line bad.
        if (ok && (in >> extra)) ok = false;
        if (!ok) {
            fprintf(stderr,
                    "norvane-run: %s:%d: bad event \"%s\" (expected: click X Y, down X Y, up X Y, move X Y, "
                    "rclick X Y, menu X Y N, key K, wait MS, close)\n",
                    path, line, text.c_str());
            return false;
        }
        g_script.push_back(e);
    }
    return true;
}
