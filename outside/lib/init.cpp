// Runs the image's constructors (.init_array), just before the application's entry.
typedef void (*InitFn)(void);

extern "C" {
extern InitFn __init_array_start[] __attribute__((weak, visibility("hidden")));
extern InitFn __init_array_end[] __attribute__((weak, visibility("hidden")));

void __nrt_init(void) {
    for (InitFn* f = __init_array_start; f < __init_array_end; f++) (*f)();
}
}
