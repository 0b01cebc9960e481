// Input and messages: one thread of norvane-run turns input (from the live
// display or the --events script) into messages and calls the windows'
// processors with them, one at a time. Scripted input is played in step with
// the program: a line is played once the messages of the one before have been
// handled and the program has gone back to waiting in napi_Sleep. Without a
// live display, once the script is played out and the program waits for
// messages (it sleeps and no longer draws), every open window is closed as if
// the user had closed it.
#include "core/run.h"
#include "host/file.h"
#include "host/message.h"
#include "host/utf8.h"
#include "window/hooks.h"
#include "supervisor/supervisor.h"
#include "window/win_core.h"

#include <wincalls.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>

namespace {

using Lock = std::lock_guard<std::mutex>;

// How the program is seen to have finished with the last input. A program
// that waits in napi_Sleep is followed exactly (see settled()); for one that
// never does (a busy loop, a wait in another call), these wall-clock periods
// stand in: no napi_Sleep begun for SLEEPLESS_MS and no window call for QUIET_MS.
constexpr int64_t QUIET_MS = 100, SLEEPLESS_MS = 1000;
// When a sleeping program waits for messages rather than resting between
// frames (see waiting()): it has made no drawing call of its own for IDLE_MS,
// and it has woken and gone back to sleep without one, or been in one sleep
// for LONG_MS.
constexpr int64_t IDLE_MS = 1000, LONG_MS = 2000;
// An events file is at most 1 MiB; positions and menu entries at most 65535.
constexpr size_t EVENTS_MAX = 1 << 20;
constexpr int64_t COORD_MAX = 65535;

std::mutex g_q_mu;
std::condition_variable g_q_cv;
std::deque<Input> g_queue;
std::atomic<int64_t> g_last_call{0};  // when a window call last began or ended
std::atomic<int> g_in_calls{0};       // window calls under way (a slow one is not quiet)
// The drawing calls of the program's own threads (not its processors').
std::atomic<uint64_t> g_own_calls{0};        // begun so far
std::atomic<int64_t> g_last_own_call{0};     // when one last began or ended
std::atomic<uint64_t> g_calls_at_sleep{0};   // g_own_calls when the latest napi_Sleep began
std::atomic<bool> g_quiet_round{false};      // no drawing call of its own between its last two sleeps

// The program's napi_Sleep calls (not those of a processor on the input thread).
std::atomic<int> g_asleep{0};                      // threads inside one now
std::atomic<uint64_t> g_sleeps{0};                 // calls begun so far
std::atomic<int64_t> g_sleep_end{0};               // when the latest one runs out
std::atomic<int64_t> g_last_sleep{LLONG_MIN / 2};  // when the latest one began
thread_local bool t_input_thread;

struct Event {
    int line;
    std::string verb;
    int64_t x = 0, y = 0, n = 0;  // position and menu entry; milliseconds in x; key: typed code (or -1) in x, number in n
    std::string file;             // screenshot
};
std::vector<Event> g_script;
std::string g_script_path;

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

uint64_t pack(int64_t x, int64_t y) { return (uint64_t)(uint32_t)x << 32 | (uint32_t)y; }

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
    std::vector<std::pair<uint64_t, uint64_t>> msgs;  // message, value
    bool close = false;
    {
        Lock l(g_win_mu);
        Win* w = find_window(in.handle);
        if (!w) return;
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
                w->swallow_up = true;
                window_shown_changed(*w);
            } else if (const Button* b = button_at(*w, x, y)) {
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
                if (b && b->id == w->pressed) msgs = {{NAPI_MSG_BUTTON, b->id}};
            } else {
                msgs = {{NAPI_MSG_MOUSEUP, at}};
            }
            break;
        case InputKind::RightDown:
            if (!w->menu.empty()) {
                w->menu_open = true, w->menu_x = x, w->menu_y = y;
                window_shown_changed(*w);
            } else {
                msgs = {{NAPI_MSG_RCLICK, at}};
            }
            break;
        case InputKind::RightUp:  // the release of the press that opened the menu is no message
            if (!w->menu_open) msgs = {{NAPI_MSG_RBUTTONUP, at}};
            break;
        case InputKind::MiddleDown: msgs = {{NAPI_MSG_MBUTTONDOWN, at}}; break;
        case InputKind::MiddleUp: msgs = {{NAPI_MSG_MBUTTONUP, at}}; break;
        // Escape on an open menu closes it: its press and release are no messages.
        case InputKind::KeyDown:
            if (!(w->menu_open && in.x == 27)) msgs = {{NAPI_MSG_KEYDOWN, (uint64_t)in.x}};
            break;
        case InputKind::KeyUp:
            if (w->swallow_escape_up && in.x == 27) w->swallow_escape_up = false;
            else msgs = {{NAPI_MSG_KEYUP, (uint64_t)in.x}};
            break;
        case InputKind::Key:
            if (w->menu_open && in.x == 27) {
                w->menu_open = false;
                w->swallow_escape_up = true;
                window_shown_changed(*w);
            } else {
                msgs = {{NAPI_MSG_KEY, (uint64_t)in.x}};
            }
            break;
        case InputKind::Close:
            msgs = {{NAPI_MSG_CLOSE, 0}};
            close = true;
            break;
        }
    }
    for (auto& m : msgs) deliver(in.handle, m.first, m.second);
    if (close) {
        Lock l(g_win_mu);
        close_window_locked(in.handle);
    }
}

uint64_t newest_window() {
    Lock l(g_win_mu);
    return g_windows.empty() ? 0 : g_windows.rbegin()->first;
}

// Lines of the pointer: the one or two inputs each plays at (X, Y).
const struct {
    const char* verb;
    InputKind first, then;
    bool two;
} POINTER_LINES[] = {
    {"click", InputKind::Down, InputKind::Up, true},
    {"down", InputKind::Down, InputKind::Down, false},
    {"up", InputKind::Up, InputKind::Up, false},
    {"move", InputKind::Move, InputKind::Move, false},
    {"rclick", InputKind::RightDown, InputKind::RightUp, true},
    {"rdown", InputKind::RightDown, InputKind::RightDown, false},
    {"rup", InputKind::RightUp, InputKind::RightUp, false},
    {"mclick", InputKind::MiddleDown, InputKind::MiddleUp, true},
    {"mdown", InputKind::MiddleDown, InputKind::MiddleDown, false},
    {"mup", InputKind::MiddleUp, InputKind::MiddleUp, false},
};

bool pointer_line(const std::string& verb) {
    for (const auto& p : POINTER_LINES)
        if (verb == p.verb) return true;
    return false;
}

void play(const Event& e, uint64_t target) {
    const std::string& v = e.verb;
    for (const auto& p : POINTER_LINES)
        if (v == p.verb) {
            handle({p.first, target, e.x, e.y});
            if (p.two) handle({p.then, target, e.x, e.y});
            return;
        }
    if (v == "key") {  // a whole keystroke, as a keyboard gives it
        handle({InputKind::KeyDown, target, e.n});
        if (e.x >= 0) handle({InputKind::Key, target, e.x});
        handle({InputKind::KeyUp, target, e.n});
    } else if (v == "keydown") {
        handle({InputKind::KeyDown, target, e.n});
    } else if (v == "keyup") {
        handle({InputKind::KeyUp, target, e.n});
    } else if (v == "close") {
        handle({InputKind::Close, target});
    } else if (v == "menu") {
        handle({InputKind::RightDown, target, e.x, e.y});
        handle({InputKind::RightUp, target, e.x, e.y});
        int cx = 0, cy = 0;
        bool ok;
        {
            Lock l(g_win_mu);
            Win* w = find_window(target);
            ok = w && w->menu_open && e.n < (int64_t)w->menu.size();
            if (ok) menu_item_centre(*w, (int)e.n, &cx, &cy);
        }
        if (!ok) {
            say("%s:%d: the window has no right-button menu entry %ld", g_script_path.c_str(), e.line, (long)e.n);
            return;
        }
        handle({InputKind::Down, target, cx, cy});
        handle({InputKind::Up, target, cx, cy});
    }
}

// Where the program stood when the messages of an input had been handled.
struct Mark {
    uint64_t sleeps;
    int64_t at;
};
Mark mark() { return {g_sleeps.load(), now_ms()}; }

// The program has finished with the input of mark m: it has begun a new
// napi_Sleep since and is still in it, or it is in a wait that has at least
// QUIET_MS to run (it cannot react before that, so there is no point waiting).
// A program that has not waited in napi_Sleep for SLEEPLESS_MS is taken as
// finished once it has made no window call for QUIET_MS.
bool settled(const Mark& m) {
    int64_t now = now_ms();
    if (g_asleep > 0) return g_sleeps != m.sleeps || g_sleep_end - now >= QUIET_MS;
    return now - g_last_sleep >= SLEEPLESS_MS && g_in_calls == 0 && now - g_last_call >= QUIET_MS &&
           now - m.at >= QUIET_MS;
}

// Headless, with no input left to play: the program waits for messages. It
// has finished with the last input, and either sleeps without drawing (no
// drawing call of its own for IDLE_MS, and it woke and slept again without
// one, or has been in this sleep for LONG_MS: a program that rests between
// frames draws after each rest) or, never sleeping, is quiet as settled() has it.
bool waiting(const Mark& m) {
    if (!settled(m)) return false;
    int64_t now = now_ms();
    if (g_asleep == 0) return true;
    return now - g_last_own_call >= IDLE_MS && (g_quiet_round || now - g_last_sleep >= LONG_MS);
}

// The earliest moment waiting() can hold, from the program's last calls and
// sleeps: until then the input thread has nothing to look at.
int64_t earliest_wait() {
    int64_t sleeper = g_last_own_call + IDLE_MS;
    int64_t sleepless = std::max<int64_t>(g_last_call + QUIET_MS, g_last_sleep + SLEEPLESS_MS);
    return std::min(sleeper, sleepless);
}

void input_thread() {
    // Threads started from a service inherit the trap's blocked SIGSYS; the
    // program's calls from a processor need it.
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGSYS);
    pthread_sigmask(SIG_UNBLOCK, &s, nullptr);
    prepare_guest_thread();
    t_input_thread = true;
    size_t next = 0;
    int64_t wait_until = 0;  // a "wait" line: nothing is played before this
    Mark last = mark();
    for (;;) {
        Input in;
        bool have = false;
        {
            // Every 5 ms it looks whether the program has settled; through a
            // "wait" line it sleeps until the line's end, and once the script
            // is played out until the windows could be closed (or, live, for
            // good), woken by live input.
            int64_t now = now_ms(), until = wait_until;
            if (until <= now && next == g_script.size()) until = display_on() ? now + 1000 : earliest_wait();
            int64_t nap = std::max<int64_t>(5, until - now);
            std::unique_lock<std::mutex> lk(g_q_mu);
            g_q_cv.wait_for(lk, std::chrono::milliseconds(nap), [] { return !g_queue.empty(); });
            if (!g_queue.empty()) in = g_queue.front(), g_queue.pop_front(), have = true;
        }
        if (have) {  // live input and the first messages of a window come first
            handle(in);
            last = mark();
            continue;
        }
        if (now_ms() < wait_until || !settled(last)) continue;
        uint64_t target = newest_window();
        if (!target) continue;
        if (next == g_script.size() && !display_on() && !waiting(last)) continue;
        if (next < g_script.size()) {
            const Event& e = g_script[next++];
            if (e.verb == "wait") wait_until = now_ms() + e.x;
            else if (e.verb == "screenshot") write_screenshots(e.file);
            else play(e, target);
        } else if (!display_on()) {
            handle({InputKind::Close, target});
        } else {
            continue;
        }
        last = mark();
    }
}

// Named keys: the code of their KEY message (-1: they type nothing) and
// their number in KEYDOWN and KEYUP.
const struct {
    const char* name;
    int64_t typed, number;
} KEY_NAMES[] = {
    {"Enter", 13, 13},
    {"Tab", 9, 9},
    {"Backspace", 8, 8},
    {"Escape", 27, 27},
    {"Delete", 127, 127},
    {"Space", ' ', ' '},
    {"Left", NAPI_KEY_LEFT, NAPI_KEY_LEFT},
    {"Right", NAPI_KEY_RIGHT, NAPI_KEY_RIGHT},
    {"Up", NAPI_KEY_UP, NAPI_KEY_UP},
    {"Down", NAPI_KEY_DOWN, NAPI_KEY_DOWN},
    {"Shift", -1, NAPI_KEY_SHIFT},
    {"Ctrl", -1, NAPI_KEY_CTRL},
    {"Alt", -1, NAPI_KEY_ALT},
    {"Home", -1, NAPI_KEY_HOME},
    {"End", -1, NAPI_KEY_END},
    {"PageUp", -1, NAPI_KEY_PAGEUP},
    {"PageDown", -1, NAPI_KEY_PAGEDOWN},
    {"Insert", -1, NAPI_KEY_INSERT},
};

// A key name or one character: its typed code (-1 for none) and its number
// (a letter's is the small letter); false when it is neither.
bool key_code(const std::string& k, int64_t* typed, int64_t* number) {
    for (const auto& n : KEY_NAMES)
        if (strcasecmp(k.c_str(), n.name) == 0) return *typed = n.typed, *number = n.number, true;
    if ((k[0] == 'F' || k[0] == 'f') && k.size() >= 2 && k.size() <= 3 && isdigit((unsigned char)k[1])) {
        int f = atoi(k.c_str() + 1);
        if (f >= 1 && f <= 12 && std::to_string(f) == k.substr(1)) return *typed = -1, *number = NAPI_KEY_F1 + f - 1, true;
    }
    uint32_t c;
    size_t len = utf8_decode((const unsigned char*)k.c_str(), k.size(), &c);
    if (len == 0 || len != k.size()) return false;
    *typed = c;
    *number = c < 128 ? tolower((int)c) : c;
    return true;
}

}  // namespace

void post_input(const Input& in) {
    {
        Lock l(g_q_mu);
        g_queue.push_back(in);
    }
    g_q_cv.notify_one();
}

void note_window_call(bool begin, bool draws) {
    g_in_calls += begin ? 1 : -1;
    g_last_call = now_ms();
    if (t_input_thread || !draws) return;
    if (begin) g_own_calls++;
    g_last_own_call = g_last_call.load();
}

void events_start() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_last_sleep = std::max<int64_t>(g_last_sleep, now_ms());  // the fallback counts from the first window
        std::thread(input_thread).detach();
    });
}

void sleep_begin(uint64_t ms) {
    if (t_input_thread) return;
    int64_t now = now_ms();
    g_sleep_end = now + (int64_t)std::min<uint64_t>(ms, (uint64_t)1 << 40);
    g_last_sleep = now;
    uint64_t calls = g_own_calls;
    g_quiet_round = calls == g_calls_at_sleep.exchange(calls);
    g_asleep++;
    g_sleeps++;
}

void sleep_end() {
    if (!t_input_thread) g_asleep--;
}

// The words of a line, as separated by white space.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> out;
    for (size_t at = 0;;) {
        while (at < line.size() && isspace((unsigned char)line[at])) at++;
        if (at == line.size()) return out;
        size_t end = at;
        while (end < line.size() && !isspace((unsigned char)line[end])) end++;
        out.push_back(line.substr(at, end - at));
        at = end;
    }
}

// A whole word as a decimal number with an optional sign, in range.
bool number_of(const std::string& w, int64_t* v) {
    char* end;
    errno = 0;
    long long r = strtoll(w.c_str(), &end, 10);
    if (w.empty() || isspace((unsigned char)w[0]) || *end || errno == ERANGE) return false;
    *v = r;
    return true;
}

bool script_takes_screenshots() {
    return std::any_of(g_script.begin(), g_script.end(), [](const Event& e) { return e.verb == "screenshot"; });
}

bool load_events(const char* path) {
    // A regular file of a sensible size: not a folder, not a device without end.
    std::string whole;
    int r = read_file(path, &whole, EVENTS_MAX);
    if (r != 0) {
        say("cannot read the events file %s (%s)", path,
            r == -EINVAL  ? "not a regular file"
            : r == -EFBIG ? "larger than 1 MiB"
                          : strerror(-r));
        return false;
    }
    g_script_path = path;
    size_t next = 0;
    for (int line = 1; next < whole.size(); line++) {
        size_t nl = whole.find('\n', next);
        std::string text = whole.substr(next, nl == std::string::npos ? std::string::npos : nl - next);
        next = nl == std::string::npos ? whole.size() : nl + 1;
        std::vector<std::string> w = words_of(text);
        if (w.empty() || w[0][0] == '#') continue;
        Event e;
        e.line = line;
        e.verb = w[0];
        size_t n = w.size();
        auto num = [&](size_t i, int64_t* v) { return i < n && number_of(w[i], v); };
        auto coord = [](int64_t c) { return c >= 0 && c <= COORD_MAX; };
        bool ok;
        const std::string& v = e.verb;
        if (pointer_line(v))
            ok = n == 3 && num(1, &e.x) && num(2, &e.y) && coord(e.x) && coord(e.y);
        else if (v == "menu")
            ok = n == 4 && num(1, &e.x) && num(2, &e.y) && num(3, &e.n) && coord(e.x) && coord(e.y) && coord(e.n);
        else if (v == "key" || v == "keydown" || v == "keyup") ok = n == 2 && key_code(w[1], &e.x, &e.n);
        else if (v == "wait") ok = n == 2 && num(1, &e.x) && e.x >= 0 && e.x <= 3600000;
        else if (v == "screenshot") {
            // The rest of the line, so that a name may hold spaces.
            size_t at = text.find(v) + v.size();
            while (at < text.size() && isspace((unsigned char)text[at])) at++;
            e.file = text.substr(at);
            e.file.erase(e.file.find_last_not_of(" \t\r") + 1);
            if (std::string why = screenshot_problem(e.file); !e.file.empty() && !why.empty()) {
                say("%s:%d: screenshot %s: %s", path, line, e.file.c_str(), why.c_str());
                return false;
            }
            ok = !e.file.empty();
            if (ok) supervise_allow_screenshot(e.file);
        } else ok = v == "close" && n == 1;
        if (!ok) {
            say("%s:%d: bad event \"%s\" (expected: click X Y, down X Y, up X Y, move X Y, "
                "rclick X Y, rdown X Y, rup X Y, mclick X Y, mdown X Y, mup X Y, menu X Y N, key K, keydown K, "
                "keyup K, wait MS, screenshot FILE.png, close)",
                path, line, text.c_str());
            return false;
        }
        g_script.push_back(e);
    }
    return true;
}
