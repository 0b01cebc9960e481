// Local statics under two threads: main and the window's message processor
// (on norvane-run's input thread) reach one static at the same time. The
// constructor holds the guard until the processor has come to it, so both
// threads meet there; it must run once, and both see the finished object.
#include <termcalls.h>
#include <wincalls.h>

static volatile int constructions, processor_arrived, closed;

struct Slow {
    int value;
    Slow() {
        constructions++;
        for (int i = 0; i < 2000 && !processor_arrived; i++) napi_Sleep(1);
        napi_Sleep(50);  // the other thread now waits at the guard
        value = 42;
    }
};

static Slow& shared() {
    static Slow s;
    return s;
}

static void processor(UINT64 msg, UINT64, UINT64) {
    if (msg == NAPI_MSG_CREATE) {
        processor_arrived = 1;
        napi_Printf("processor sees %d\n", shared().value);
    }
    if (msg == NAPI_MSG_CLOSE) closed = 1;
}

int main() {
    HDLE win;
    NWINDOW nw = {100, 100, "Guard", 0};
    napi_CreateWindow(&win, &nw);
    SetMsgPrcor(win, processor);
    napi_Printf("main sees %d\n", shared().value);
    while (!closed) napi_Sleep(10);
    napi_Printf("constructed %d time(s)\n", constructions);
    return 0;
}
