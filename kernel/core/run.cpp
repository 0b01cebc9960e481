// The jump into the image: handlers, the program's stack, the trap.
#include "core/run.h"

#include "core/dispatch.h"
#include "core/faults.h"
#include "core/guestmap.h"
#include "core/image.h"
#include "core/trap.h"
#include "host/message.h"

#include <signal.h>
#include <sys/mman.h>

namespace {

constexpr size_t GUEST_STACK = 8 << 20;
constexpr size_t SIGNAL_STACK = 1 << 20;

}  // namespace

void prepare_guest_thread() {
    stack_t ss;
    ss.ss_sp = mmap(nullptr, SIGNAL_STACK, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (ss.ss_sp == MAP_FAILED) die("cannot allocate a signal stack");
    ss.ss_size = SIGNAL_STACK;
    ss.ss_flags = 0;
    sigaltstack(&ss, nullptr);
}

void call_guest(uint64_t fn, uint64_t a, uint64_t b, uint64_t c) {
    ((void (*)(uint64_t, uint64_t, uint64_t))fn)(a, b, c);
}

[[noreturn]] void run_image(int argc, char** argv, char** envp) {
    build_index();
    prepare_guest_thread();
    install_trap_handler();
    install_fault_handlers();
    // The program's stack, with a guard page below it.
    char* stack = (char*)mmap(nullptr, GUEST_STACK + 4096, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (stack == MAP_FAILED) die("cannot allocate the program's stack");
    mprotect(stack, 4096, PROT_NONE);
    guest_map_add((uint64_t)stack, GUEST_STACK + 4096);
    guest_map_add(g_image.lo, g_image.hi - g_image.lo);
    uint64_t stack_lo = (uint64_t)stack + 4096;
    set_guest_stack(stack_lo);
    install_trap_filter();
    // Switch to the program's stack and call entry(argc, argv, envp); the
    // entry never returns (every path ends in exit).
    uint64_t top = (stack_lo + GUEST_STACK - 64) & ~(uint64_t)15;
    __asm__ volatile(
        "mov %0, %%rsp\n"
        "xor %%ebp, %%ebp\n"
        "call *%1\n"
        "ud2\n"
        :
        : "r"(top), "r"(g_image.entry), "D"((uint64_t)argc), "S"(argv), "d"(envp)
        : "memory");
    __builtin_unreachable();
}
