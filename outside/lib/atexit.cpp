// Handlers run at exit: atexit and __cxa_atexit (destructors of global and
// static objects), called in reverse order of registration.
namespace {
struct Handler {
    void (*fn)(void*);
    void* arg;
};
constexpr int MAX_HANDLERS = 256;
Handler handlers[MAX_HANDLERS];
int count;

void call_plain(void* fn) { ((void (*)(void))fn)(); }
}  // namespace

extern "C" {
void* __dso_handle __attribute__((visibility("hidden"))) = &__dso_handle;

int __cxa_atexit(void (*fn)(void*), void* arg, void*) {
    if (count == MAX_HANDLERS) return -1;
    handlers[count++] = {fn, arg};
    return 0;
}

int atexit(void (*fn)(void)) { return __cxa_atexit(call_plain, (void*)fn, nullptr); }

void __nrt_run_atexit(void) {
    while (count > 0) {
        Handler h = handlers[--count];
        h.fn(h.arg);
    }
}
}
