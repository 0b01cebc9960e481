/* Whole frames through the pixel buffers: wide rows (the converters' fast
 * paths and their row ends) written and read back exactly, clipped at the
 * window's edges, and what each window shows after refreshes (checked by
 * frames.py in the screenshots):
 *   window 1: frame A refreshed, then frame B written whole and a rectangle
 *             drawn, neither refreshed: it shows A;
 *   window 2: frame A refreshed, frame B written whole, a black rectangle
 *             drawn, and only part of it refreshed: B with that part black. */
#include <wincalls.h>

#include "../common/check.h"

#define W 101
#define H 37

static NCOLOR a[W * H], b[W * H], out[W * H];
static NCOLORA outa[W * H], blend[W * H];

static NCOLOR frame_a(int x, int y) { return (NCOLOR){(UINT8)(x * 7 + y), (UINT8)(y * 3 + x), (UINT8)(x ^ y)}; }
static NCOLOR frame_b(int x, int y) { return (NCOLOR){(UINT8)(255 - x), (UINT8)(y * 5), (UINT8)(x + y)}; }

static UINT64 rgb(NCOLOR c) { return (UINT64)c.Red << 16 | c.Green << 8 | c.Blue; }

static HDLE window(void) {
    HDLE h;
    NWINDOW nw = {W, H, "frames", 0};
    napi_CreateWindow(&h, &nw);
    return h;
}

/* Every pixel read back equals what was written; the first difference is reported. */
static void same(const char* what, const NCOLOR* got, const NCOLOR* want, int n) {
    for (int i = 0; i < n; i++)
        if (rgb(got[i]) != rgb(want[i])) {
            check_u64(what, (UINT64)i << 32 | rgb(got[i]), (UINT64)i << 32 | rgb(want[i]));
            return;
        }
}

int main(void) {
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) a[y * W + x] = frame_a(x, y), b[y * W + x] = frame_b(x, y);
    HDLE one = window(), two = window();

    napi_WriteBuffer(one, 0, 0, W, H, a);
    napi_ReadBuffer(one, 0, 0, W, H, out);
    same("a whole frame read back", out, a, W * H);
    napi_ReadBufferA(one, 0, 0, W, H, (NCOLOR*)outa);
    int opaque = 1;
    for (int i = 0; i < W * H; i++) {
        NCOLOR c = {outa[i].Red, outa[i].Green, outa[i].Blue};
        if (rgb(c) != rgb(a[i]) || outa[i].Alpha != 0xFF) opaque = 0;
    }
    check_u64("ReadBufferA: the frame, alpha 0xFF", opaque, 1);

    /* Rows of every width from 1 to 20 at the right edge: the part inside is
     * written, the rest read back as 0. */
    for (int w = 1; w <= 20; w++) {
        int x = W - w / 2 - 1;
        napi_WriteBuffer(one, x, 3, w, 2, b);
        napi_ReadBuffer(one, x, 3, w, 2, out);
        for (int j = 0; j < 2; j++)
            for (int i = 0; i < w; i++) {
                NCOLOR want = x + i < W ? b[j * w + i] : (NCOLOR){0, 0, 0};
                if (rgb(out[j * w + i]) != rgb(want)) check_u64("a clipped row read back", (UINT64)w << 32 | i, 0);
            }
    }
    napi_WriteBuffer(one, 0, 0, W, H, a);

    /* WriteBufferA over a whole frame: alpha 255 replaces, 0 keeps. */
    for (int i = 0; i < W * H; i++) blend[i] = (NCOLORA){b[i].Red, b[i].Green, b[i].Blue, (UINT8)(i % 2 ? 255 : 0)};
    napi_WriteBufferA(two, 0, 0, W, H, blend);
    napi_ReadBuffer(two, 0, 0, W, H, out);
    int kept = 1;
    for (int i = 0; i < W * H; i++)
        if (rgb(out[i]) != (i % 2 ? rgb(b[i]) : 0xFFFFFF)) kept = 0;
    check_u64("WriteBufferA: opaque pixels replace, clear ones keep", kept, 1);

    for (int k = 0; k < 2; k++) {
        HDLE h = k ? two : one;
        napi_WriteBuffer(h, 0, 0, W, H, a);
        napi_RefreshWindow(h);
        napi_WriteBuffer(h, 0, 0, W, H, b);
        napi_DrawRect(h, 10, 10, 30, 20, 0x000000FF, true);
    }
    napi_RefreshPartWindow(two, 20, 15, 40, 25);
    return check_done();
}
