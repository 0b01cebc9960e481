/* Text drawn while every descriptor is taken fails for the moment only: once
 * descriptors are free again, the font is read and text is drawn. */
#include <sysgate.h>
#include <termcalls.h>
#include <wincalls.h>
#include <nposix/fcntl.h>
#include <nposix/unistd.h>

static void ignore(UINT64 msg, UINT64 handle, UINT64 value) {} /* a close request too: the window stays */

static int64_t text(HDLE w) { return (int64_t)__nsys(SYS_DRAWTEXT, w, 5, 5, "Aa", 12); }

int main(void) {
    HDLE win;
    NWINDOW nw = {100, 80, "Fonts", 0};
    static int fds[1 << 16];
    int n = 0;
    napi_CreateWindow(&win, &nw);
    SetMsgPrcor(win, ignore);
    while (n < (1 << 16) && (fds[n] = open("/", O_RDONLY | O_DIRECTORY)) >= 0) n++;
    int64_t starved = text(win);
    while (n > 0) close(fds[--n]);
    napi_Printf("starved %d, then %d\n", (int)starved, (int)text(win));
    napi_CloseWindow(win);
    return 0;
}
