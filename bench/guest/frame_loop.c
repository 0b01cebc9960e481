/* The frame path: a 640 x 400 window gets as many whole frames as the first
 * argument says, each an NCOLOR buffer given with napi_WriteBuffer and shown
 * with napi_RefreshWindow, the way a game hands over its frames. The frames
 * differ (the pattern moves), so that nothing can be skipped. */
#include <wincalls.h>

#include "count.h"

#define W 640
#define H 400

static NCOLOR frame[W * H];

int main(int argc, char** argv, char** envp) {
    uint64_t n = argc > 1 ? count_of(argv[1]) : 0;
    HDLE window;
    NWINDOW nw = {W, H, "frames", 0};
    napi_CreateWindow(&window, &nw);
    for (uint64_t i = 0; i < n; i++) {
        frame[(i * 7919) % (W * H)].Red = (UINT8)i;
        napi_WriteBuffer(window, 0, 0, W, H, frame);
        napi_RefreshWindow(window);
    }
    return 0;
}
