// The entry of window programs: align the stack to 16 bytes, mark that a
// second thread may run the program's code (message processors run on
// norvane-run's input thread: the allocator locks from here on), then the
// shared entry (outside/lib/entry.cpp: environ, constructors, the
// application's main, exit with its result) with the three arguments
// untouched. No fork: the window system of the kernel hosts the program directly.
#include "../user/napi/image_mark.h"

__asm__(
    ".text\n"
    ".globl napi_window_start\n"
    ".globl _start\n" /* the linker's default entry name: the image's ELF entry is set */
    ".type napi_window_start,@function\n"
    "napi_window_start:\n"
    "_start:\n"
    "  and $-16, %rsp\n"
    "  movl $1, __nrt_threads(%rip)\n"
    "  call __nrt_main\n"
    "  ud2\n"
    ".size napi_window_start, .-napi_window_start\n");
