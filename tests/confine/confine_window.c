/* Window image of the confinement tests: the attack (see confine_attacks.h)
 * from the window's message processor, on the first key. */
#include "confine_attacks.h"
#include <wincalls.h>

static struct Targets t;
static volatile int closed, attacked;

static void processor(UINT64 msg, UINT64 handle, UINT64 value) {
    if (msg == NAPI_MSG_KEY && !attacked) {
        attacked = 1;
        t.where = "window message processor";
        run_attack(&t);
    } else if (msg == NAPI_MSG_CLOSE) {
        closed = 1;
    }
}

int main(int argc, char** argv, char** envp) {
    if (argc > 1 && !strcmp(argv[1], "stage2")) {
        stage2(argc, argv, envp);
        return 0;
    }
    if (!read_targets(argc, argv, &t)) return 2;
    HDLE win;
    NWINDOW nw = {16, 16, "Attack", 0};
    napi_CreateWindow(&win, &nw);
    SetMsgPrcor(win, processor);
    while (!closed) napi_Sleep(10);
    return 0;
}
