// Opening the window system's libraries on first use: see win_dynlib.h.
#include "window/win_dynlib.h"

#include <dlfcn.h>

#include <mutex>

namespace {

// Opens one library by its soname and fills its functions; the first failure
// is kept in *why and the rest are skipped.
struct Loader {
    std::string why;
    const char* soname = nullptr;
    void* lib = nullptr;

    void open(const char* so) {
        if (!why.empty()) return;
        soname = so;
        lib = dlopen(so, RTLD_NOW | RTLD_LOCAL);
        if (!lib) why = dlerror();
    }
    template <class Fn> void find(const char* name, Fn* fn) {
        if (!why.empty()) return;
        *fn = reinterpret_cast<Fn>(dlsym(lib, name));
        if (!*fn) why = std::string(soname) + " has no " + name;
    }
};

#define WIN_DYNLIB_FIND(name) ld.find(#name, &t.name);

SdlLib g_sdl;
std::string g_sdl_error;
std::once_flag g_sdl_once;

SvgLib g_svg;
std::string g_svg_error;
std::once_flag g_svg_once;

}  // namespace

const SdlLib* sdl_lib(std::string* error) {
    std::call_once(g_sdl_once, [] {
        Loader ld;
        SdlLib& t = g_sdl;
        ld.open("libSDL2-2.0.so.0");
        WIN_SDL_FUNCTIONS(WIN_DYNLIB_FIND)
        g_sdl_error = ld.why;
    });
    if (!g_sdl_error.empty()) return *error = g_sdl_error, nullptr;
    return &g_sdl;
}

const SvgLib* svg_lib(std::string* error) {
    std::call_once(g_svg_once, [] {
        Loader ld;
        SvgLib& t = g_svg;
        ld.open("librsvg-2.so.2");
        WIN_RSVG_FUNCTIONS(WIN_DYNLIB_FIND)
        ld.open("libcairo.so.2");
        WIN_CAIRO_FUNCTIONS(WIN_DYNLIB_FIND)
        ld.open("libgobject-2.0.so.0");
        WIN_GOBJECT_FUNCTIONS(WIN_DYNLIB_FIND)
        ld.open("libglib-2.0.so.0");
        WIN_GLIB_FUNCTIONS(WIN_DYNLIB_FIND)
        g_svg_error = ld.why;
    });
    if (!g_svg_error.empty()) return *error = g_svg_error, nullptr;
    return &g_svg;
}
