// exit: runs the exit handlers and the image's destructors (.fini_array),
// then ends the whole process with the status.
#include <sysgate.h>

typedef void (*FiniFn)(void);

extern "C" {
extern FiniFn __fini_array_start[] __attribute__((weak, visibility("hidden")));
extern FiniFn __fini_array_end[] __attribute__((weak, visibility("hidden")));
void __nrt_run_atexit(void) __attribute__((weak));

// Weak: a program's own exit wins.
__attribute__((weak)) void exit(int status) {
    if (__nrt_run_atexit) __nrt_run_atexit();
    for (FiniFn* f = __fini_array_end; f > __fini_array_start;) (*--f)();
    for (;;) __nsys(SYS_EXIT, (int64_t)status);
}
}
