/* Programs that sleep with a window open, headless, chosen by the first
 * argument; the processor prints "close" when the window is closed.
 *
 *   frames  60 frames, each followed by 30 ms of 1-ms naps (as a game waits
 *           for its next tic): "drew 60 frames", or "closed before frame N"
 *   slow    5 frames, each followed by one 500-ms sleep: "drew 5 frames", or
 *           "closed before frame N"
 *   long    one frame, then one 3-second sleep: whether the window was
 *           closed during it
 *   idle    one frame, then for up to 5 seconds 10-ms sleeps, each after a
 *           size query and a refresh that show nothing new: whether the
 *           window was closed meanwhile */
#include <string.h>
#include <termcalls.h>
#include <wincalls.h>

static volatile int closed;

static void processor(UINT64 msg, UINT64 handle, UINT64 value) {
    (void)handle, (void)value;
    if (msg == NAPI_MSG_CLOSE) {
        napi_Printf("close\n");
        closed = 1;
    }
}

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    int naps = 30, nap = 1, frames = 60;
    if (strcmp(mode, "slow") == 0) naps = 1, nap = 500, frames = 5;
    else if (strcmp(mode, "long") == 0) naps = 1, nap = 3000, frames = 1;
    else if (strcmp(mode, "idle") == 0) naps = 0, frames = 1;
    else if (strcmp(mode, "frames") != 0) {
        napi_Printf("mode: frames, slow, long or idle\n");
        return 2;
    }
    HDLE win;
    NWINDOW nw = {64, 48, "Sleepers", 0};
    napi_CreateWindow(&win, &nw);
    SetMsgPrcor(win, processor);
    for (int f = 0; f < frames; f++) {
        if (closed) {
            napi_Printf("closed before frame %d\n", f);
            return 0;
        }
        napi_DrawRect(win, 0, 0, 63, 47, toRGB(f * 4, 0, 255 - f * 4), true);
        napi_RefreshWindow(win);
        for (int i = 0; i < naps; i++) napi_Sleep(nap);
    }
    if (strcmp(mode, "idle") == 0) {
        UINT64 w, h;
        for (int i = 0; i < 500 && !closed; i++) {
            napi_GetWindowSize(win, &w, &h);
            napi_RefreshWindow(win);
            napi_Sleep(10);
        }
        napi_Printf(closed ? "closed while idle\n" : "not closed\n");
    } else if (strcmp(mode, "long") == 0) napi_Printf(closed ? "closed during the sleep\n" : "not closed\n");
    else napi_Printf("drew %d frames\n", frames);
    return 0;
}
