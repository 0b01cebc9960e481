/* A window program that prints for ever (its output may go to a pipe nobody
 * reads): the run must still end on SIGTERM. The last argument is the test's
 * tag, for finding what is left of the run. */
#include <termcalls.h>
#include <wincalls.h>

int main(void) {
    HDLE win;
    NWINDOW nw = {120, 80, "Flood", 0};
    napi_CreateWindow(&win, &nw);
    for (;;) napi_Output("a line of output that nobody reads\n");
    return 0;
}
