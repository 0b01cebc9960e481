// Picture files to pixels: PNG (libpng), JPEG (libjpeg-turbo), GIF (giflib),
// BMP and binary PNM (our own readers). The libraries are opened on first use.
// Needs nothing else of norvane-run, so the fuzz target builds it alone.
#pragma once
#include "window/win_core.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Pictures larger than this are refused (NAPI_WIN_NO_MEMORY) before any pixel
// is allocated: at most 32768 a side and 64 Mi pixels (256 MiB decoded). The
// fuzz target builds with fewer pixels, so that each input stays quick.
#ifndef PICTURE_PIXEL_LIMIT
#define PICTURE_PIXEL_LIMIT (1 << 26)
#endif
constexpr uint64_t MAX_PICTURE_SIDE = 32768, MAX_PICTURE_PIXELS = PICTURE_PIXEL_LIMIT;

// The picture's size from its header only; NAPI_WIN_BAD_FORMAT when the
// header is not one of the formats above.
int64_t picture_size(const std::string& data, uint32_t* w, uint32_t* h);
// The whole picture as 0xRRGGBBAA: NAPI_WIN_OK, NAPI_WIN_BAD_FORMAT (damaged,
// cut short, a kind of the format not read), NAPI_WIN_NO_MEMORY (over the
// limits, or memory ran out).
int64_t decode_picture(const std::string& data, Canvas* out);

// One format's reader: size reads the header; decode fills out, already sized
// to the header's size and transparent, or returns an error.
struct PictureFormat {
    const char* name;
    bool (*sniff)(const unsigned char* b, size_t n);
    int64_t (*size)(const unsigned char* b, size_t n, uint32_t* w, uint32_t* h);
    int64_t (*decode)(const unsigned char* b, size_t n, Canvas* out);
};
extern const PictureFormat PICTURE_BMP, PICTURE_PNM, PICTURE_PNG, PICTURE_JPEG, PICTURE_GIF;

// Reads byte-order 0xRRGGBBAA pixels: bytes R, G, B, A in memory become the
// canvas's words (rows of out->w from the top).
void rgba_bytes_to_words(Canvas* out);

// Once per library: false after saying on standard error why the library
// could not be loaded (its format is then not read).
struct DynLoader;
bool picture_library_loaded(const char* format, const DynLoader& ld);

// A picture library's table: struct Type with a pointer per function of LIST
// (an X-macro over DYNLIB_POINTER and DYNLIB_FIND, window/dynload.h), and
// fn(), which opens soname on first use and returns the table, or null when
// the library could not be loaded (said once, naming format).
#define PICTURE_LIBRARY(Type, fn, soname, format, LIST) \
    struct Type {                                       \
        LIST(DYNLIB_POINTER)                            \
    };                                                  \
    const Type* fn() {                                  \
        static Type t;                                  \
        static const bool ok = [] {                     \
            DynLoader ld;                               \
            ld.open(soname);                            \
            LIST(DYNLIB_FIND)                           \
            return picture_library_loaded(format, ld);  \
        }();                                            \
        return ok ? &t : nullptr;                       \
    }
