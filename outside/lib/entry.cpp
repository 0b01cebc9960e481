// The program's entry, shared by both start objects: environ, the image's
// constructors, then the main the program defines, and exit with its result.
extern "C" {
extern char** environ;
void exit(int status) __attribute__((noreturn));
void __nrt_init(void);
}

// The application's entry, one of four weak candidates: the C main, or the
// C++ main(int, char**, char**) (mangled, as the kit compiles C++ freestanding).
// C++ programs more often write main() or main(int, char**); the kit compiles
// them freestanding, where those are ordinary mangled functions too.
extern "C" int c_main(int, char**, char**) __asm__("main") __attribute__((weak));
extern "C" int cpp_main(int, char**, char**) __asm__("_Z4mainiPPcS0_") __attribute__((weak));
extern "C" int cpp_main0(void) __asm__("_Z4mainv") __attribute__((weak));
extern "C" int cpp_main2(int, char**) __asm__("_Z4mainiPPc") __attribute__((weak));

// The program's name as started, its last path component (err and warn
// messages begin with it).
extern "C" const char* __progname = "";

extern "C" __attribute__((noreturn)) void __nrt_main(int argc, char** argv, char** envp) {
    environ = envp;
    if (argc > 0 && argv[0]) {
        __progname = argv[0];
        for (const char* p = argv[0]; *p; p++)
            if (*p == '/') __progname = p + 1;
    }
    __nrt_init();
    if (c_main) exit(c_main(argc, argv, envp));
    if (cpp_main) exit(cpp_main(argc, argv, envp));
    if (cpp_main2) exit(cpp_main2(argc, argv));
    if (cpp_main0) exit(cpp_main0());
    exit(0);
}
