/* memalign, posix_memalign and aligned_alloc of the standard environment over
 * the kit's allocator: every alignment up to 16 is kept for every small size
 * (the allocator alone aligns a block of 8 or 24 bytes to 8 only); a stricter
 * one is refused with ENOMEM. */
#include <errno.h>
#include <malloc.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

int main(void) {
    static void* held[3][40];
    int bad = 0;
    for (size_t align = 1; align <= 16; align *= 2) {
        for (size_t n = 0; n < 40; n++) {
            void* p = NULL;
            held[0][n] = memalign(align, n);
            if (posix_memalign(&p, align < sizeof(void*) ? sizeof(void*) : align, n) != 0) bad++;
            held[1][n] = p;
            held[2][n] = aligned_alloc(align, (n + align - 1) / align * align);
            for (int f = 0; f < 3; f++)
                if (!held[f][n] || (uintptr_t)held[f][n] % align) {
                    printf("not aligned: form %d, alignment %zu, size %zu\n", f, align, n);
                    bad++;
                }
        }
        for (int f = 0; f < 3; f++)
            for (size_t n = 0; n < 40; n++) free(held[f][n]);
    }
    void* p = NULL;
    errno = 0;
    if (memalign(32, 8) != NULL || errno != ENOMEM) bad++, printf("memalign(32) not refused\n");
    if (posix_memalign(&p, 64, 8) != ENOMEM || p != NULL) bad++, printf("posix_memalign(64) not refused\n");
    printf(bad ? "FAILED\n" : "ok\n");
    return bad != 0;
}
