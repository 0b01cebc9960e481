/* For each picture path given: napi_GetPicSize's result and size, then the
 * picture drawn at its own size on black (napi_DrawPicture) with its result,
 * napi_SetIcon's result and four pixels, one from each quadrant of an 8x8
 * fixture. One line a picture:
 *   PATH size=R WxH draw=R icon=R RRGGBB RRGGBB RRGGBB RRGGBB */
#include <termcalls.h>
#include <wincalls.h>

#include "../common/check.h"

static HDLE win;
static char line[512];
static int len;

static void put(const char* s) {
    while (*s && len < (int)sizeof line - 1) line[len++] = *s++;
}

static void put_int(int64_t v) {
    char b[24];
    int i = sizeof b - 1;
    uint64_t u = v < 0 ? (uint64_t)-v : (uint64_t)v;
    b[i] = 0;
    do b[--i] = (char)('0' + u % 10);
    while (u /= 10);
    if (v < 0) b[--i] = '-';
    put(b + i);
}

static void put_pixel(UINT32 x, UINT32 y) {
    NCOLOR c;
    char b[8];
    UINT32 v;
    int i;
    napi_ReadBuffer(win, x, y, 1, 1, &c);
    v = (UINT32)c.Red << 16 | (UINT32)c.Green << 8 | c.Blue;
    b[0] = ' ';
    for (i = 0; i < 6; i++) b[1 + i] = "0123456789abcdef"[(v >> (20 - 4 * i)) & 15];
    b[7] = 0;
    put(b);
}

int main(int argc, char** argv) {
    NWINDOW nw = {16, 16, "Pictures", 0};
    int i;
    napi_CreateWindow(&win, &nw);
    for (i = 1; i < argc; i++) {
        UINT32 w = 0, h = 0;
        int64_t size = (int64_t)enter_syscall(SYS_GETPICSIZE, (uint64_t)&w, (uint64_t)&h, (uint64_t)argv[i], 0, 0, 0);
        int64_t draw, icon;
        napi_DrawRect(win, 0, 0, 15, 15, toRGB(0, 0, 0), true);
        draw = (int64_t)enter_syscall(SYS_DRAWPICTURE, win, 0, 0, 0, 0, (uint64_t)argv[i]);
        icon = (int64_t)enter_syscall(SYS_SETICON, win, (uint64_t)argv[i], 0, 0, 0, 0);
        len = 0;
        put(argv[i]);
        put(" size=");
        put_int(size);
        put(" ");
        put_int(w);
        put("x");
        put_int(h);
        put(" draw=");
        put_int(draw);
        put(" icon=");
        put_int(icon);
        put_pixel(1, 1);
        put_pixel(6, 1);
        put_pixel(1, 6);
        put_pixel(6, 6);
        put("\n");
        line[len] = 0;
        napi_Output(line);
    }
    napi_CloseWindow(win);
    return 0;
}
