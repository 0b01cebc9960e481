/* The gate passes every register unchanged: the raw trace shows the values,
 * and a scripted result with the top bit set comes back as it is. */
#include "../common/check.h"

int main(int argc, char** argv, char** envp) {
    int negative = -5;
    uint64_t r = enter_syscall(7999, 0x1122334455667788UL, 0x8000000000000001UL, (uint64_t)(int64_t)negative,
                               0xffffffffffffffffUL, 0x0123456789abcdefUL, 0xfedcba9876543210UL);
    check_u64("result with top bit set", r, 0x8000000000000002UL);
    check_u64("all-zero call", enter_syscall(7998, 0, 0, 0, 0, 0, 0), 7);
    /* A syscall instruction of the program's own, not the gate's, is trapped too. */
    uint64_t own;
    __asm__ volatile("syscall"
                     : "=a"(own)
                     : "a"(7998UL), "D"(0UL), "S"(0UL), "d"(0UL)
                     : "rcx", "r11", "memory");
    check_u64("own syscall instruction", own, 7);
    return check_done();
}
