// State and helpers shared by norvane-run's parts: options, the loaded image,
// the Norvane root folder and the program's descriptors, guest memory access.
#pragma once
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

struct KernelOptions {
    const char* root = ".";          // the folder the program sees as "/"
    int trace_fd = -1;               // where --trace writes, or -1
    bool trace_raw = false;          // --trace-format raw
    const char* serial_path = nullptr;  // --serial FILE (default: standard error)
    bool display = false;            // --display: windows are shown live (else kept headless)
    const char* screenshot = nullptr;    // --screenshot FILE.png: window pictures written at exit
    const char* argv0 = nullptr;     // --argv0 NAME: the program's argv[0] (default: the image path)
};
extern KernelOptions g_opt;

// --events FILE: reads the scripted window input; on a bad file writes one
// message naming the line and returns false.
bool load_events(const char* path);
// Checks --screenshot and opens the display for --display; on failure writes
// one message and returns false.
bool windows_init();
// Called by the exit service before the program ends: writes --screenshot.
void run_exit_hooks();
// Called by the sleep service around its wait: scripted window input is
// played while the program waits.
void sleep_begin(uint64_t ms);
void sleep_end();

// The loaded image.
struct LoadedImage {
    const char* path;
    uint64_t lo, hi;        // address range of all loaded segments
    uint64_t text_lo, text_hi;  // range of executable segments: its syscalls are trapped
    uint64_t entry;         // napi_start, or the window start's entry
    bool gui;
};
extern LoadedImage g_image;

// Loads and checks an ELF image; on failure writes one message to standard
// error naming the problem and returns false.
bool load_image(const char* path, LoadedImage* out);
// Name of the function of the image holding addr, or null; *off gets the offset.
const char* image_symbol(uint64_t addr, uint64_t* off);
// Address of a named symbol of the image, or 0.
uint64_t image_lookup(const char* name);

// Installs the trap for system calls made from the image's code and the fault
// reports; then calls entry(argc, argv, envp) on a fresh stack. Never returns.
[[noreturn]] void run_image(int argc, char** argv, char** envp);
// Prepares the calling thread (signal stack) to run image code, e.g. a window
// message processor called from a thread of norvane-run.
void prepare_guest_thread();
// Calls a function of the image with three arguments on the calling thread.
void call_guest(uint64_t fn, uint64_t a, uint64_t b, uint64_t c);

// Writes the trace line of a call that does not return (exit, exec), before it ends.
void trace_noreturn(uint64_t nr, const uint64_t a[6]);

// The command line norvane-run was started with, for starting another image
// in place of the current one with the same options.
extern int g_argc;
extern char** g_argv;
extern int g_image_arg;  // index in g_argv of the image path

// --answer NR=V1,V2,...: scripted results. Returns true and sets *v when the
// next call of nr is scripted.
bool scripted_answer(uint64_t nr, int64_t* v);
bool add_answers(const char* text);

// The Norvane root folder. Every path a program gives is resolved inside it
// (openat2 with RESOLVE_IN_ROOT): "..", absolute paths and symbolic links
// cannot leave it. Results are Linux descriptors or -errno.
bool root_init(const char* dir);
int root_dirfd();
// Opens path (absolute or relative to the program's current folder, "/").
int root_open(const char* path, int flags, mode_t mode);
// As root_open, relative to a descriptor of the program (AT_FDCWD = -100 is "/").
int root_openat(int dirfd, const char* path, int flags, mode_t mode);
// Opens the folder holding path's last component (inside the root) and copies
// that component into leaf (NAME_MAX + 1 bytes). For calls that create, remove
// or rename a name: mkdirat(fd, leaf), unlinkat(fd, leaf), renameat(...).
int root_parent(int dirfd, const char* path, char* leaf);

// Descriptors the program owns: 0, 1, 2 and what it opened. Calls on any other
// descriptor (norvane-run's own) get EBADF.
bool guest_fd_ok(int fd);
void guest_fd_add(int fd);
void guest_fd_remove(int fd);

// Fatal message for the user, then exit status 1 (used before the image runs).
[[noreturn]] void die(const char* fmt, ...);
