// The system-call gate and the stack-guard symbols.
#include <sysgate.h>

// Number in rax, arguments in rdi, rsi, rdx, r10, r8, r9 (the seventh value
// of the call, on the stack, is the sixth argument); `syscall` clobbers rcx
// and r11. The result in rax is returned as it is. No frame: the caller's
// return address stays at the top of the stack, where fault reports find it.
extern "C" __attribute__((naked)) uint64_t enter_syscall(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t,
                                                         uint64_t) {
    __asm__(
        "mov %rdi, %rax\n"
        "mov %rsi, %rdi\n"
        "mov %rdx, %rsi\n"
        "mov %rcx, %rdx\n"
        "mov %r8, %r10\n"
        "mov %r9, %r8\n"
        "mov 8(%rsp), %r9\n"
        "syscall\n"
        "ret\n");
}

extern "C" {
uint64_t __stack_chk_guard = NORVANE_STACK_GUARD;
}

static const char smashed[] = "stack smashing detected: the program is stopped\n";

// Reports through the kernel and ends the process; never returns.
extern "C" void __stack_chk_fail(void) {
    __nsys(SYS_OUTPUTSERIAL, smashed);
    for (;;) __nsys(SYS_EXIT, 134);
}
