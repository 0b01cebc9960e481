/* napi_Fork in a program with a window: the child has no windows but runs,
 * prints and ends; the parent keeps its window. */
#include <sysgate.h>
#include <termcalls.h>
#include <wincalls.h>

int main(void) {
    HDLE win, other;
    NWINDOW nw = {100, 80, "Forking", 0};
    napi_CreateWindow(&win, &nw);
    UINT64 pid = napi_Fork();
    if (pid == 0) {
        napi_Sleep(200); /* after the parent's line */
        napi_Printf("child: title %d, new window %d\n", (int)__nsys(SYS_SETWINDOWTITLE, win, "x"),
                    (int)__nsys(SYS_CREATEWINDOW, &other, &nw));
        return 3;
    }
    napi_Printf("parent: title %d\n", (int)__nsys(SYS_SETWINDOWTITLE, win, "y"));
    napi_Sleep(1000); /* the child ends first */
    napi_CloseWindow(win);
    return 0;
}
