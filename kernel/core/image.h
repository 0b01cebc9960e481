// The loaded image: where it lies, its entry and its symbols (read from the
// file's symbol table, searched when asked).
#pragma once
#include <cstdint>

struct LoadedImage {
    const char* path;
    uint64_t lo, hi;            // address range of all loaded segments
    uint64_t text_lo, text_hi;  // range of executable segments: its syscalls are trapped
    uint64_t entry;             // napi_start, or the window start's entry
    bool gui;
};
extern LoadedImage g_image;

// Loads and checks an ELF image; on failure writes one message to standard
// error naming the problem and returns false. edit, when given, runs once the
// image's bytes are in place and *out is filled, while its pages are still
// writable, just before they get their segments' permissions.
bool load_image(const char* path, LoadedImage* out, void (*edit)() = nullptr);
// Name of the function of the image holding addr, or null; *off gets the offset.
const char* image_symbol(uint64_t addr, uint64_t* off);
// Whether the image's code calls or jumps to fn directly (call/jmp rel32);
// only for before the program runs (it may unmap its code later).
bool image_calls(uint64_t fn);
// Address of a named symbol of the image, or 0.
uint64_t image_lookup(const char* name);

// norvane-run's own code and data, from the linker: no image lies there.
extern "C" char __executable_start[], _end[];
inline uint64_t self_lo() { return (uint64_t)__executable_start & ~(uint64_t)4095; }
inline uint64_t self_hi() { return ((uint64_t)_end + 4095) & ~(uint64_t)4095; }
