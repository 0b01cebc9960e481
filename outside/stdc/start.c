/* Exit-time work of the standard environment: the image's destructors
 * (.fini_array) run after the atexit handlers, registered first thing. The
 * library's exit then flushes the streams and ends the process with _exit. */
#include <stdlib.h>

typedef void (*fini_fn)(void);
extern fini_fn __fini_array_start[] __attribute__((weak, visibility("hidden")));
extern fini_fn __fini_array_end[] __attribute__((weak, visibility("hidden")));

void* __dso_handle __attribute__((visibility("hidden"))) = &__dso_handle;

static void run_fini_array(void) {
    for (fini_fn* f = __fini_array_end; f > __fini_array_start;) (*--f)();
}

__attribute__((constructor(101))) static void register_fini_array(void) { atexit(run_fini_array); }
