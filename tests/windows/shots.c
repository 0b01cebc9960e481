/* Screenshots at exit: window 1 is refreshed red, then painted blue without a
 * refresh, and is still open when main returns; window 2 is refreshed green
 * and closed by the program; window 3 is drawn on but never refreshed. */
#include <termcalls.h>
#include <wincalls.h>

int main(void) {
    HDLE a, b, c;
    NWINDOW na = {40, 30, "A", 0}, nb = {20, 10, "B", 0}, nc = {10, 10, "C", 0};
    napi_CreateWindow(&a, &na);
    napi_CreateWindow(&b, &nb);
    napi_CreateWindow(&c, &nc);
    napi_DrawRect(a, 0, 0, 39, 29, toRGB(255, 0, 0), true);
    napi_RefreshWindow(a);
    napi_DrawRect(a, 0, 0, 39, 29, toRGB(0, 0, 255), true);
    napi_DrawRect(b, 0, 0, 19, 9, toRGB(0, 255, 0), true);
    napi_RefreshWindow(b);
    napi_CloseWindow(b);
    napi_DrawRect(c, 0, 0, 9, 9, toRGB(0, 0, 0), true);
    return 0;
}
