// Fault reports: a crash of the program is one line naming the signal, the
// address and the function (with its file and line when the image has line
// tables), then a line for each caller, then exit 128 + the signal number. A
// fault inside a checked copy of the program's memory jumps back to the copy
// instead.
#include "core/faults.h"

#include "core/callchain.h"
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
    case SIGSYS: return "bad system call (SIGSYS)";
    default: return "fatal signal";
    }
}

// The registers of a stopped thread in the chain's order.
void chain_regs(const greg_t* g, uint64_t r[CHAIN_REGS]) {
    static const int order[CHAIN_REGS] = {REG_RAX, REG_RDX, REG_RCX, REG_RBX, REG_RSI, REG_RDI,
                                          REG_RBP, REG_RSP, REG_R8,  REG_R9,  REG_R10, REG_R11,
                                          REG_R12, REG_R13, REG_R14, REG_R15, REG_RIP};
    for (int i = 0; i < CHAIN_REGS; i++) r[i] = (uint64_t)g[order[i]];
}

// A frame as the report names it: "f at file:line", else "f+0x12".
const char* frame_place(const ChainFrame& f, char* buf, size_t n) {
    if (f.function[0] && f.source[0]) snprintf(buf, n, "%s at %s", f.function, f.source);
    else if (f.function[0]) snprintf(buf, n, "%s+0x%lx", f.function, (unsigned long)f.offset);
    else code_place(f.pc, buf, n);
    return buf;
}

// The functions of the C library's own way to an abort (assert, abort, raise,
// kill): the report names the program's function that took it.
bool ending_function(const char* fn) {
    for (const char* name : {"abort", "__assert_func", "__assert", "raise", "_raise_r", "kill", "_kill_r"})
        if (!strcmp(fn, name)) return true;
    return false;
}

// Writes the report: "norvane-run: <image>: <what> in <place> (pc 0x...)",
// then "called from" lines for the callers inside the image, and ends the
// process with 128 + sig. regs, when given, start the call chain; a raised
// signal's chain begins inside the C library's abort, which is left out.
[[noreturn]] void report(int sig, const char* what, uint64_t pc, const uint64_t* regs, bool raised) {
    static ChainFrame chain[24];  // one report per process: the first to come ends it
    size_t n = regs ? call_chain(regs, chain, sizeof chain / sizeof chain[0]) : 0;
    size_t first = 0;
    if (raised) {
        while (first < n && chain[first].function[0] && ending_function(chain[first].function)) first++;
        if (first == n) first = 0;
    }
    char place[400], msg[4096];
    if (first < n) pc = chain[first].pc;
    const char* where = first < n ? frame_place(chain[first], place, sizeof place) : code_place(pc, place, sizeof place);
    int len = snprintf(msg, sizeof msg, "norvane-run: %s: %s in %s (pc 0x%lx)\n", g_image.path, what, where,
                       (unsigned long)pc);
    // The callers inside the program (the start's caller is norvane-run);
    // a run of calls from one place (a recursion) is one line.
    for (size_t i = first + 1, same; i < n && len < (int)sizeof msg - 600; i += same) {
        if (chain[i].pc < g_image.lo || chain[i].pc >= g_image.hi) break;
        for (same = 1; i + same < n && chain[i + same].pc == chain[i].pc;) same++;
        len += snprintf(msg + len, sizeof msg - len, "norvane-run:   called from %s", frame_place(chain[i], place, sizeof place));
        len += snprintf(msg + len, sizeof msg - len, same > 1 ? " (%zu times)\n" : "\n", same);
    }
    out_flush_final();  // what the program printed before it crashed
    (void)!write_waiting(2, msg, (size_t)len);
    end_process_now(128 + sig);
}

// The report of a fault: the signal, the faulting address, the place. Formatted
// here and written at once: say() allocates, which a signal handler may not.
void on_fault(int sig, siginfo_t* si, void* ctx) {
    if (t_guest_recover) siglongjmp(*t_guest_recover, 1);  // a checked copy of the program's memory
    greg_t* g = ((ucontext_t*)ctx)->uc_mcontext.gregs;
    uint64_t pc = (uint64_t)g[REG_RIP], addr = (uint64_t)si->si_addr;
    const char* what = signal_text(sig);
    // A fault next to the stack pointer or at the program's stack guard is the
    // stack running out, the program's or a service's running on it.
    uint64_t sp = (uint64_t)g[REG_RSP];
    bool near_sp = (addr > sp ? addr - sp : sp - addr) < 65536;
    bool overflow = sig == SIGSEGV && (near_sp || (addr >= g_stack_lo - 65536 && addr < g_stack_lo + 4096));
    if (overflow) what = "stack overflow (SIGSEGV)";
    bool in_program = pc >= g_image.lo && pc < g_image.hi;
    if (current_call() >= 0 && !in_program) {
        char msg[512];
        int n = snprintf(msg, sizeof msg, "norvane-run: %s: %s at address 0x%lx while servicing system call %ld%s\n",
                         g_image.path, what, (unsigned long)addr, (long)current_call(),
                         overflow ? "" : " (bad pointer from the program?)");
        out_flush_final();
        (void)!write_waiting(2, msg, (size_t)n);
        end_process_now(128 + sig);
    }
    char head[160];
    snprintf(head, sizeof head, "%s at address 0x%lx", what, (unsigned long)addr);
    uint64_t regs[CHAIN_REGS];
    chain_regs(g, regs);
    report(sig, head, pc, in_program ? regs : nullptr, false);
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

void end_by_signal(int sig, const long long* trapped, uint64_t caller) {
    // Only the signals that end a Linux program with a core dump are
    // reported; the others end it as quietly as on Linux.
    bool core = false;
    for (int s : {SIGABRT, SIGQUIT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ}) core |= s == sig;
    if (!core) end_process(128 + sig);
    char named[64];
    snprintf(named, sizeof named, "ended by signal SIG%s", sigabbrev_np(sig));
    const char* what = sig == SIGABRT ? "aborted (SIGABRT)" : sig == SIGQUIT ? "quit (SIGQUIT)" : signal_text(sig);
    if (!strcmp(what, "fatal signal")) what = named;
    if (!trapped) report(sig, what, caller, nullptr, true);
    uint64_t regs[CHAIN_REGS];
    chain_regs((const greg_t*)trapped, regs);
    report(sig, what, (uint64_t)trapped[REG_RIP], regs, true);
}

const char* code_place(uint64_t pc, char* buf, size_t n) {
    uint64_t off;
    const char* fn = image_symbol(pc, &off);
    if (fn) snprintf(buf, n, "%s+0x%lx", fn, (unsigned long)off);
    else if (pc >= g_image.lo && pc < g_image.hi) snprintf(buf, n, "the program (no symbol)");
    else snprintf(buf, n, "norvane-run itself");
    return buf;
}
