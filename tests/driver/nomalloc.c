/* Preloaded into a driver to make every malloc fail: the driver's
 * out-of-memory path. */
#include <errno.h>
#include <stddef.h>

void* malloc(size_t size) {
    (void)size;
    errno = ENOMEM;
    return NULL;
}
