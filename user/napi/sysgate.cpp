// The system-call gate and the stack-guard symbols.
#include <sysgate.h>

// Number in rax, arguments in rdi, rsi, rdx, r10, r8, r9; `syscall` clobbers
// rcx and r11. The result in rax is returned as it is.
extern "C" uint64_t enter_syscall(uint64_t nr, uint64_t a1, uint64_t a2, uint64_t a3,
                                  uint64_t a4, uint64_t a5, uint64_t a6) {
    register uint64_t r10 __asm__("r10") = a4;
    register uint64_t r8 __asm__("r8") = a5;
    register uint64_t r9 __asm__("r9") = a6;
    uint64_t ret;
    __asm__ volatile("syscall"
                     : "=a"(ret)
                     : "a"(nr), "D"(a1), "S"(a2), "d"(a3), "r"(r10), "r"(r8), "r"(r9)
                     : "rcx", "r11", "memory");
    return ret;
}

extern "C" {
uint64_t __stack_chk_guard = NORVANE_STACK_GUARD;
}

static const char smashed[] = "stack smashing detected: the program is stopped\n";

// Reports through the kernel and ends the process; never returns.
extern "C" void __stack_chk_fail(void) {
    enter_syscall(SYS_OUTPUTSERIAL, (uint64_t)smashed, 0, 0, 0, 0, 0);
    for (;;) enter_syscall(SYS_EXIT, 134, 0, 0, 0, 0, 0);
}
