// The console program entry: hands the terminal to the system shell in one
// process and runs the application's main in the other.
#include <sysgate.h>
#include <termcalls.h>

#include "image_mark.h"

// The rest of the start, shared with the window start object (outside/lib/entry.cpp).
extern "C" void __nrt_main(int argc, char** argv, char** envp) __attribute__((noreturn));

static WSTR const shell_argv_init[2] = {(WSTR)NAPI_TERMINAL_MODE_ARG, 0};

extern "C" __attribute__((noreturn, used)) void __napi_start_aligned(int argc, char** argv, char** envp) {
    UINT64 pid = napi_Fork();
    if (pid != 0) {
        WSTR execve_argv[2] = {shell_argv_init[0], shell_argv_init[1]};
        napi_Execve((WSTR)NAPI_SHELL_PATH, execve_argv, 0);
    } else {
        while (__nsys(SYS_WAITREADY) == 0) {}
    }
    __nrt_main(argc, argv, envp);
}

// napi_start(argc, argv, envp): align the stack to 16 bytes before anything
// else, then call the body above with the three arguments untouched.
__asm__(
    ".text\n"
    ".globl napi_start\n"
    ".globl _start\n" /* the linker's default entry name: the image's ELF entry is set */
    ".type napi_start,@function\n"
    "napi_start:\n"
    "_start:\n"
    "  and $-16, %rsp\n"
    "  call __napi_start_aligned\n"
    "  ud2\n"
    ".size napi_start, .-napi_start\n");
