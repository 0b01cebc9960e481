/* Thread-local variables, compiled with -femulated-tls: each variable's
 * control record gets its storage on first use, copied from its initial
 * image. A Norvane program has one thread of its own (window message
 * processors run while it waits), so one copy per variable is the program's.
 * No processor thread register is touched: norvane-run's own thread block
 * stays its own. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

struct emutls_control {
    size_t size, align;
    void* storage;       /* this runtime keeps the variable's address here */
    const void* initial; /* initial image, or null for zero */
};
_Static_assert(sizeof(struct emutls_control) == 32, "the compiler's control record is 32 bytes");

static void out_of_memory(void) {
    static const char msg[] = "thread-local variable: out of memory\n";
    write(2, msg, sizeof msg - 1);
    abort();
}

void* __emutls_get_address(struct emutls_control* c) {
    if (c->storage) return c->storage;
    size_t align = c->align < sizeof(void*) ? sizeof(void*) : c->align;
    char* raw = malloc(c->size + align);
    if (!raw) out_of_memory();
    char* p = (char*)(((uintptr_t)raw + align - 1) & ~(uintptr_t)(align - 1));
    if (c->initial) memcpy(p, c->initial, c->size);
    else memset(p, 0, c->size);
    c->storage = p;
    return p;
}

/* A thread-local object's destructor, registered by the compiler's code when
 * the object is made. The program's one thread ends with the program, so it
 * runs among the exit-time destructors, in reverse order of registration. */
int __cxa_atexit(void (*fn)(void*), void* arg, void* dso);

int __cxa_thread_atexit(void (*dtor)(void*), void* obj, void* dso) { return __cxa_atexit(dtor, obj, dso); }
