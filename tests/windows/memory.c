/* The windows' pixel memory: 64 windows of 8192 x 8192 (32 GiB) are asked
 * for; the first ones fill the run's 1 GiB of window pixels (argument 1:
 * how many, 2 when each keeps what it shows apart from what is drawn, 4
 * when nothing can look at what is shown) and the rest answer
 * NAPI_WIN_NO_MEMORY, as does an icon then. A closed window's pixels are
 * free again. */
#include <termcalls.h>
#include <wincalls.h>

#include "../common/check.h"

static int64_t create(HDLE* h, UINT32 w, UINT32 height) {
    NWINDOW nw = {w, height, "big", 0};
    *h = 0;
    return (int64_t)enter_syscall(SYS_CREATEWINDOW, (uint64_t)h, (uint64_t)&nw, 0, 0, 0, 0);
}

int main(int argc, char** argv) {
    HDLE wins[64], small;
    int i, made = 0, refused = 0, fit = argc > 1 ? argv[1][0] - '0' : 2;
    for (i = 0; i < 64; i++) {
        int64_t r = create(&wins[i], 8192, 8192);
        made += r == NAPI_WIN_OK;
        refused += r == NAPI_WIN_NO_MEMORY && wins[i] == 0;
    }
    check_u64("8192 x 8192 windows made", made, fit);
    check_u64("refused, handle untouched", refused, 64 - fit);
    check_u64("a small window past the limit", (uint64_t)create(&small, 1, 1), (uint64_t)(int64_t)NAPI_WIN_NO_MEMORY);
    check_u64("an icon past the limit", enter_syscall(SYS_SETICON, wins[0], (uint64_t) "/quad.png", 0, 0, 0, 0),
              (uint64_t)(int64_t)NAPI_WIN_NO_MEMORY);
    check_u64("the window still draws", enter_syscall(SYS_DRAWPOINT, wins[1], 8191, 8191, 0xFF, 0, 0), NAPI_WIN_OK);
    napi_CloseWindow(wins[0]);
    check_u64("room again once one is closed", (uint64_t)create(&small, 4096, 4096), NAPI_WIN_OK);
    check_u64("an icon now", enter_syscall(SYS_SETICON, small, (uint64_t) "/quad.png", 0, 0, 0, 0), NAPI_WIN_OK);
    return check_done();
}
