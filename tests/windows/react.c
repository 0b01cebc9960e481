/* Drawing done by main in answer to a message: a key names a colour, and main,
 * on its next turn, works for a while (no window call, no sleep), then fills
 * the window with that colour and waits again in napi_Sleep. A script line
 * after the key must see the colour: scripted input waits for main. */
#include <termcalls.h>
#include <wincalls.h>

static volatile UINT64 wanted;
static volatile int closed;

static void processor(UINT64 msg, UINT64 handle, UINT64 value) {
    if (msg == NAPI_MSG_KEY) wanted = value;
    else if (msg == NAPI_MSG_CLOSE) closed = 1;
}

int main(void) {
    HDLE win;
    NWINDOW nw = {16, 16, "React", 0};
    napi_CreateWindow(&win, &nw);
    SetMsgPrcor(win, processor);
    while (!closed) {
        if (wanted) {
            UINT32 c = wanted == 'r' ? toRGB(255, 0, 0) : wanted == 'g' ? toRGB(0, 255, 0)
                                                                        : toRGB(0, 0, 255);
            wanted = 0;
            for (volatile UINT64 i = 0; i < 20000000; i++) {
            }
            napi_DrawRect(win, 0, 0, 15, 15, c, true);
            napi_RefreshWindow(win);
        }
        napi_Sleep(10);
    }
    return 0;
}
