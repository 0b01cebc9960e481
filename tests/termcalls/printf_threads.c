/* napi_Printf from two threads: a console program opens a window, and its
 * message processor (called by norvane-run on another thread) prints lines
 * while main prints its own. Every line must come out whole: a buffer shared
 * without the lock shows as torn, mixed or lost lines. */
#include <termcalls.h>
#include <wincalls.h>

enum { PROCESSOR_LINES = 20000 };

static volatile int processor_done, closed;
static int processor_lines;

static void processor(UINT64 msg, UINT64 handle, UINT64 value) {
    if (msg == NAPI_MSG_CREATE || msg == NAPI_MSG_PAINT)
        for (int i = 0; i < PROCESSOR_LINES / 2; i++)
            napi_Printf("processor %05d %s\n", processor_lines++, "abcdefghijklmnopqrstuvwxyz");
    if (msg == NAPI_MSG_PAINT) processor_done = 1;
    if (msg == NAPI_MSG_CLOSE) closed = 1;
}

int main(void) {
    HDLE win;
    NWINDOW nw = {64, 64, "Printf", 0};
    int lines = 0;
    napi_CreateWindow(&win, &nw);
    SetMsgPrcor(win, processor);
    while (!processor_done) napi_Printf("main %08d %s\n", lines++ % 100000000, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    while (!closed) napi_Sleep(10);
    napi_Printf("main printed %d\n", lines);
    return 0;
}
