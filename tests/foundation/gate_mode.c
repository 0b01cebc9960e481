/* Which way the gate's calls reach norvane-run: "direct" when the kit's gate
 * was patched into a direct call, "trap" when they go through the trap. */
#include "../common/check.h"

int main(int argc, char** argv, char** envp) {
    check_puts(enter_syscall(SYS_GATEMODE, 0, 0, 0, 0, 0, 0) == 1 ? "gate: direct\n" : "gate: trap\n");
    return check_done();
}
