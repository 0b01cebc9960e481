/* One call of each result kind, for a trace run with scripted answers:
 * a window code, a count, a plain value and a POSIX errno. Exits 42. */
#include "../common/check.h"

int main(int argc, char** argv, char** envp) {
    enter_syscall(SYS_DRAWPOINT, 1, 0, 0, 0, 0, 0);
    enter_syscall(SYS_OUTPUT, (uint64_t) "kinds", 0, 0, 0, 0, 0);
    enter_syscall(SYS_GATEMODE, 0, 0, 0, 0, 0, 0);
    enter_syscall(SYS_OPEN, (uint64_t) "/x", 0, 0, 0, 0, 0);
    return 42;
}
