// Opening the window system's libraries on first use: see win_dynlib.h.
#include "window/win_dynlib.h"

#include <mutex>

namespace {

// Filled once by sdl_lib; the error string keeps the loader's reason, and an empty one means the
// table is usable.
SdlLib g_sdl;
std::string g_sdl_error;
std::once_flag g_sdl_once;

SvgLib g_svg;
std::string g_svg_error;
std::once_flag g_svg_once;

TextLib g_text;
std::string g_text_error;
std::once_flag g_text_once;

}  // namespace

const SdlLib* sdl_lib(std::string* error) {
    // call_once runs the loading once even when several threads call at the same time, and a
    // failure is kept, so every later call returns the same error without trying again.
    std::call_once(g_sdl_once, [] {
        DynLoader ld;
        SdlLib& t = g_sdl;
        ld.open("libSDL2-2.0.so.0");
        WIN_SDL_FUNCTIONS(DYNLIB_FIND)
        g_sdl_error = ld.why;
    });
    // On failure the comma expression stores the reason in *error and returns null, so error must
    // not be null then.
    if (!g_sdl_error.empty()) return *error = g_sdl_error, nullptr;
    return &g_sdl;
}

const SvgLib* svg_lib(std::string* error) {
    std::call_once(g_svg_once, [] {
        DynLoader ld;
        SvgLib& t = g_svg;
        // The four libraries are opened in turn on one loader, and only its why after the last
        // lookup decides success.
        ld.open("librsvg-2.so.2");
        WIN_RSVG_FUNCTIONS(DYNLIB_FIND)
        ld.open("libcairo.so.2");
        WIN_CAIRO_FUNCTIONS(DYNLIB_FIND)
        ld.open("libgobject-2.0.so.0");
        WIN_GOBJECT_FUNCTIONS(DYNLIB_FIND)
        ld.open("libglib-2.0.so.0");
        WIN_GLIB_FUNCTIONS(DYNLIB_FIND)
        g_svg_error = ld.why;
    });
    if (!g_svg_error.empty()) return *error = g_svg_error, nullptr;
    return &g_svg;
}

const TextLib* text_lib(std::string* error) {
    std::call_once(g_text_once, [] {
        DynLoader ld;
        TextLib& t = g_text;
        // As with SVG, one loader and its final why cover all four text libraries.
        ld.open("libfreetype.so.6");
        WIN_FT_FUNCTIONS(DYNLIB_FIND)
        ld.open("libharfbuzz.so.0");
        WIN_HB_FUNCTIONS(DYNLIB_FIND)
        ld.open("libfontconfig.so.1");
        WIN_FC_FUNCTIONS(DYNLIB_FIND)
        ld.open("libfribidi.so.0");
        WIN_FRIBIDI_FUNCTIONS(DYNLIB_FIND)
        g_text_error = ld.why;
    });
    if (!g_text_error.empty()) return *error = g_text_error, nullptr;
    return &g_text;
}
