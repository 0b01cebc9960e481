/* Reads standard input line by line with napi_Input until its end; prints the count. */
#include <sysgate.h>
#include <termcalls.h>

int main(void) {
    char line[1024];
    int n = 0;
    while ((int64_t)enter_syscall(SYS_INPUT, (uint64_t)line, 0, 0, 0, 0, 0) >= 0) n++;
    napi_Printf("%d\n", n);
    return 0;
}
