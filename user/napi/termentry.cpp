// The console program entry: hands the terminal to the system shell in one
// process and runs the application's main in the other.
#include <sysgate.h>
#include <termcalls.h>

extern "C" {
extern char** environ;
void exit(int status) __attribute__((noreturn));
void __nrt_init(void);  // runs the image's constructors
}

// The application's entry, either of two weak candidates: the C main, or the
// C++ main(int, char**, char**) (mangled, as the kit compiles C++ freestanding).
extern "C" int c_main(int, char**, char**) __asm__("main") __attribute__((weak));
extern "C" int cpp_main(int, char**, char**) __asm__("_Z4mainiPPcS0_") __attribute__((weak));
// C++ programs more often write main() or main(int, char**); the kit compiles
// them freestanding, where those are ordinary mangled functions too.
extern "C" int cpp_main0(void) __asm__("_Z4mainv") __attribute__((weak));
extern "C" int cpp_main2(int, char**) __asm__("_Z4mainiPPc") __attribute__((weak));

static const char shell_path[] = "/apps/system/shell.elf";
static const char terminal_mode[] = "-norvanesys-terminal-app-mode";
static WSTR const shell_argv_init[2] = {(WSTR)terminal_mode, 0};

extern "C" __attribute__((noreturn, used)) void __napi_start_aligned(int argc, char** argv, char** envp) {
    environ = envp;
    UINT64 pid = napi_Fork();
    if (pid != 0) {
        WSTR execve_argv[2] = {shell_argv_init[0], shell_argv_init[1]};
        napi_Execve((WSTR)shell_path, execve_argv, 0);
    } else {
        while (enter_syscall(SYS_WAITREADY, 0, 0, 0, 0, 0, 0) == 0) {
        }
    }
    __nrt_init();
    if (c_main) exit(c_main(argc, argv, envp));
    if (cpp_main) exit(cpp_main(argc, argv, envp));
    if (cpp_main2) exit(cpp_main2(argc, argv));
    if (cpp_main0) exit(cpp_main0());
    exit(0);
}

// napi_start(argc, argv, envp): align the stack to 16 bytes before anything
// else, then call the body above with the three arguments untouched.
__asm__(
    ".text\n"
    ".globl napi_start\n"
    ".globl _start\n"  /* the linker's default entry name: the image's ELF entry is set */
    ".type napi_start,@function\n"
    "napi_start:\n"
    "_start:\n"
    "  and $-16, %rsp\n"
    "  call __napi_start_aligned\n"
    "  ud2\n"
    ".size napi_start, .-napi_start\n");
