/* One allocator: the library's internal allocation entry points go to the
 * kit's malloc, calloc, realloc and free (the allocator archive). */
#include <errno.h>
#include <reent.h>
#include <stdlib.h>

void* _malloc_r(struct _reent* r, size_t n) {
    void* p = malloc(n);
    if (!p) r->_errno = ENOMEM;
    return p;
}

void* _calloc_r(struct _reent* r, size_t count, size_t size) {
    void* p = calloc(count, size);
    if (!p) r->_errno = ENOMEM;
    return p;
}

void* _realloc_r(struct _reent* r, void* old, size_t n) {
    void* p = realloc(old, n);
    if (!p && n) r->_errno = ENOMEM;
    return p;
}

void _free_r(struct _reent* r, void* p) {
    (void)r;
    free(p);
}

/* A block is aligned for any object that fits in it, so a size rounded up to
 * 16 gets a 16-byte aligned block: enough for every alignment up to 16. A
 * stricter alignment is refused (ENOMEM). */
static size_t aligned_size(size_t n) { return n > (size_t)-16 ? n : n ? (n + 15) & ~(size_t)15 : 16; }

void* _memalign_r(struct _reent* r, size_t align, size_t n) {
    if (align > 16) {
        r->_errno = ENOMEM;
        return NULL;
    }
    return _malloc_r(r, aligned_size(n));
}

void* memalign(size_t align, size_t n) { return _memalign_r(_REENT, align, n); }

int posix_memalign(void** out, size_t align, size_t n) {
    if (align > 16) return ENOMEM;
    void* p = malloc(aligned_size(n));
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
