/* A window program that turns the terminal's echo and line editing off and
 * says so (background_test.py: started in the background of a shell). */
#include <sysgate.h>
#include <termcalls.h>
#include <nposix/sys/ioctl.h>

int main(void) {
    char tio[60];
    if (ioctl(0, TCGETS, tio) != 0) return 2;
    tio[12] = 0; /* c_lflag */
    tio[13] = 0;
    if (ioctl(0, TCSETS, tio) != 0) return 3;
    napi_Output("changed\n");
    return 0;
}
