// The window system's heavy libraries (SDL2 for --display; librsvg, cairo and
// glib for SVG; FreeType, HarfBuzz, fontconfig and FriBidi for text), opened with dlopen the first time they are needed, so that a
// program that never shows a window or draws an SVG does not load them.
// The real headers give the types; each table holds the functions used.
#pragma once

#include "window/dynload.h"

#include <SDL.h>
#include <librsvg/rsvg.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <hb-ft.h>
#include <hb.h>

#include <string>

// SDL_BlitSurface is a macro naming SDL_UpperBlit.
#define WIN_SDL_FUNCTIONS(F)                                                                                      \
    F(SDL_CreateRGBSurfaceWithFormatFrom)                                                                         \
    F(SDL_CreateWindow) F(SDL_DestroyWindow) F(SDL_FreeSurface) F(SDL_GetError) F(SDL_GetNumVideoDrivers)         \
        F(SDL_GetVideoDriver) F(SDL_GetWindowID) F(SDL_GetWindowSurface) F(SDL_InitSubSystem) F(SDL_PollEvent)    \
            F(SDL_PushEvent) F(SDL_RegisterEvents) F(SDL_SetHint) F(SDL_SetSurfaceBlendMode) F(SDL_SetWindowIcon) \
                F(SDL_SetWindowTitle) F(SDL_StartTextInput) F(SDL_UpdateWindowSurface) F(SDL_UpperBlit)           \
                    F(SDL_WaitEventTimeout)

#define WIN_RSVG_FUNCTIONS(F)    \
    F(rsvg_handle_new_from_data) \
    F(rsvg_handle_get_intrinsic_dimensions) F(rsvg_handle_get_intrinsic_size_in_pixels) F(rsvg_handle_render_document)
#define WIN_CAIRO_FUNCTIONS(F)                                                                                       \
    F(cairo_create)                                                                                                  \
    F(cairo_destroy) F(cairo_image_surface_create) F(cairo_image_surface_get_data) F(cairo_image_surface_get_stride) \
        F(cairo_surface_destroy) F(cairo_surface_flush)
#define WIN_GOBJECT_FUNCTIONS(F) F(g_object_unref)
#define WIN_GLIB_FUNCTIONS(F) F(g_clear_error)

#define WIN_FT_FUNCTIONS(F)                                                                                  \
    F(FT_Init_FreeType)                                                                                      \
    F(FT_New_Face) F(FT_Set_Char_Size) F(FT_Select_Size) F(FT_Load_Glyph) F(FT_Render_Glyph) F(FT_Outline_Translate)
#define WIN_HB_FUNCTIONS(F)                                                                                        \
    F(hb_ft_font_create_referenced)                                                                                \
    F(hb_ft_font_changed) F(hb_buffer_create) F(hb_buffer_destroy) F(hb_buffer_clear_contents) F(hb_buffer_add_utf32) F(hb_buffer_set_direction) \
        F(hb_buffer_set_script) F(hb_buffer_guess_segment_properties) F(hb_shape) F(hb_buffer_get_glyph_infos)     \
            F(hb_buffer_get_glyph_positions) F(hb_unicode_funcs_get_default) F(hb_unicode_script)                  \
                F(hb_unicode_general_category)
#define WIN_FC_FUNCTIONS(F)                                                                                    \
    F(FcInitLoadConfigAndFonts)                                                                                \
    F(FcNameParse) F(FcConfigSubstitute) F(FcDefaultSubstitute) F(FcFontSort) F(FcPatternGetString)            \
        F(FcPatternGetInteger) F(FcPatternGetBool) F(FcPatternGetCharSet) F(FcCharSetCopy) F(FcCharSetHasChar) \
            F(FcPatternDestroy) F(FcFontSetDestroy)
#define WIN_FRIBIDI_FUNCTIONS(F) \
    F(fribidi_get_bidi_types) F(fribidi_get_bracket_types) F(fribidi_get_par_embedding_levels_ex)

struct SdlLib {
    WIN_SDL_FUNCTIONS(DYNLIB_POINTER)
};

struct SvgLib {
    WIN_RSVG_FUNCTIONS(DYNLIB_POINTER)
    WIN_CAIRO_FUNCTIONS(DYNLIB_POINTER)
    WIN_GOBJECT_FUNCTIONS(DYNLIB_POINTER)
    WIN_GLIB_FUNCTIONS(DYNLIB_POINTER)
};

struct TextLib {
    WIN_FT_FUNCTIONS(DYNLIB_POINTER)
    WIN_HB_FUNCTIONS(DYNLIB_POINTER)
    WIN_FC_FUNCTIONS(DYNLIB_POINTER)
    WIN_FRIBIDI_FUNCTIONS(DYNLIB_POINTER)
};

// The loaded table, or null with *error saying which library or function is
// missing. Loaded once, from any thread; never unloaded.
const SdlLib* sdl_lib(std::string* error);
const SvgLib* svg_lib(std::string* error);
const TextLib* text_lib(std::string* error);
