// Fault reports: a crash of the program is one line naming the signal, the
// address and the function, then exit 128 + the signal number. A fault inside
// a checked copy of the program's memory jumps back to the copy instead.
#include "core/faults.h"

#include "core/dispatch.h"
#include "core/guestmem.h"
#include "core/image.h"
#include "core/lifetime.h"
#include "host/output.h"

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

__thread sigjmp_buf* t_guest_recover;

namespace {

uint64_t g_stack_lo;  // the program's main stack, for overflow reports

const char* signal_text(int sig) {
    switch (sig) {
    case SIGSEGV: return "segmentation fault (SIGSEGV)";
    case SIGBUS: return "bus error (SIGBUS)";
    case SIGILL: return "illegal instruction (SIGILL)";
    case SIGFPE: return "arithmetic fault (SIGFPE)";
    case SIGTRAP: return "breakpoint (SIGTRAP)";
    default: return "fatal signal";
    }
}

// One line naming the signal, the faulting address and the function, then
// exit with 128 + the signal number, as a shell would report it.
void on_fault(int sig, siginfo_t* si, void* ctx) {
    if (t_guest_recover) siglongjmp(*t_guest_recover, 1);  // a checked copy of the program's memory
    greg_t* g = ((ucontext_t*)ctx)->uc_mcontext.gregs;
    uint64_t pc = (uint64_t)g[REG_RIP], addr = (uint64_t)si->si_addr;
    char w[160], msg[512];
    const char* what = signal_text(sig);
    // A fault next to the stack pointer or at the program's stack guard is the
    // stack running out, the program's or a service's running on it.
    uint64_t sp = (uint64_t)g[REG_RSP];
    bool near_sp = (addr > sp ? addr - sp : sp - addr) < 65536;
    bool overflow = sig == SIGSEGV && (near_sp || (addr >= g_stack_lo - 65536 && addr < g_stack_lo + 4096));
    if (overflow) what = "stack overflow (SIGSEGV)";
    int n;  // formatted here and written at once: say() allocates, which a signal handler may not
    bool in_program = pc >= g_image.lo && pc < g_image.hi;
    if (current_call() >= 0 && !in_program)
        n = snprintf(msg, sizeof msg, "norvane-run: %s: %s at address 0x%lx while servicing system call %ld%s\n",
                     g_image.path, what, (unsigned long)addr, (long)current_call(),
                     overflow ? "" : " (bad pointer from the program?)");
    else
        n = snprintf(msg, sizeof msg, "norvane-run: %s: %s at address 0x%lx in %s (pc 0x%lx)\n", g_image.path, what,
                     (unsigned long)addr, code_place(pc, w, sizeof w), (unsigned long)pc);
    out_flush_final();  // what the program printed before it crashed
    (void)!write_waiting(2, msg, (size_t)n);
    end_process_now(128 + sig);
}

}  // namespace

void install_fault_handlers() {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = on_fault;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART | SA_NODEFER;  // a recovered copy leaves the handler by a jump
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP}) sigaction(sig, &sa, nullptr);
}

void set_guest_stack(uint64_t lo) { g_stack_lo = lo; }

const char* code_place(uint64_t pc, char* buf, size_t n) {
    uint64_t off;
    const char* fn = image_symbol(pc, &off);
    if (fn) snprintf(buf, n, "%s+0x%lx", fn, (unsigned long)off);
    else if (pc >= g_image.lo && pc < g_image.hi) snprintf(buf, n, "the program (no symbol)");
    else snprintf(buf, n, "norvane-run itself");
    return buf;
}
