// The entry of window programs: aligned stack, environ, constructors, then
// the application's main and exit with its result. No fork: the window
// system of the kernel hosts the program directly.
extern "C" {
extern char** environ;
void exit(int status) __attribute__((noreturn));
void __nrt_init(void);
}

extern "C" int c_main(int, char**, char**) __asm__("main") __attribute__((weak));
extern "C" int cpp_main(int, char**, char**) __asm__("_Z4mainiPPcS0_") __attribute__((weak));
// C++ programs more often write main() or main(int, char**); the kit compiles
// them freestanding, where those are ordinary mangled functions too.
extern "C" int cpp_main0(void) __asm__("_Z4mainv") __attribute__((weak));
extern "C" int cpp_main2(int, char**) __asm__("_Z4mainiPPc") __attribute__((weak));

extern "C" __attribute__((noreturn, used)) void __napi_window_start_aligned(int argc, char** argv, char** envp) {
    environ = envp;
    __nrt_init();
    if (c_main) exit(c_main(argc, argv, envp));
    if (cpp_main) exit(cpp_main(argc, argv, envp));
    if (cpp_main2) exit(cpp_main2(argc, argv));
    if (cpp_main0) exit(cpp_main0());
    exit(0);
}

__asm__(
    ".text\n"
    ".globl napi_window_start\n"
    ".globl _start\n"  /* the linker's default entry name: the image's ELF entry is set */
    ".type napi_window_start,@function\n"
    "napi_window_start:\n"
    "_start:\n"
    "  and $-16, %rsp\n"
    "  call __napi_window_start_aligned\n"
    "  ud2\n"
    ".size napi_window_start, .-napi_window_start\n");
