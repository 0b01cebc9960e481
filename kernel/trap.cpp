// The trap: every `syscall` executed by the image's code raises SIGSYS
// (seccomp filter on the image's address range); the handler looks the number
// up in the service tables, runs the service and puts the result in rax.
// Also: the tracer, scripted answers, fault reports and the jump into the image.
#include "guestmem.h"
#include "kernel.h"
#include "service.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include <sysno.h>

namespace {

constexpr uint64_t MAX_NR = 8192;
const Service* g_by_nr[MAX_NR];
bool g_reported[MAX_NR];
constexpr size_t GUEST_STACK = 8 << 20;
constexpr size_t SIGNAL_STACK = 1 << 20;
uint64_t g_stack_lo, g_stack_hi;           // the program's main stack, for overflow reports
thread_local int64_t t_current_nr = -1;     // the call being serviced on this thread

void build_index() {
    for (const ServiceFamily* f : {&console_family, &files_family, &process_family, &windows_family, &posix_family})
        for (size_t i = 0; i < f->count; i++)
            if (f->rows[i].fn && f->rows[i].nr < MAX_NR) g_by_nr[f->rows[i].nr] = &f->rows[i];
}

// --- scripted answers ---------------------------------------------------
struct Script {
    std::vector<int64_t> values;
    size_t next = 0;
};
std::map<uint64_t, Script> g_scripts;

// --- tracing ------------------------------------------------------------
struct Line {
    char buf[2048];
    size_t n = 0;
    void add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        if (n >= sizeof buf) return;
        va_list ap;
        va_start(ap, fmt);
        int k = vsnprintf(buf + n, sizeof buf - n, fmt, ap);
        va_end(ap);
        if (k > 0) n = std::min(sizeof buf - 1, n + (size_t)k);
    }
    // Shows the program's text at p (at most 64 bytes); p is not trusted.
    void quoted(const char* p) {
        if (!p) return add("NULL");
        char text[65];
        size_t got = 0;
        while (got < sizeof text) {  // page by page: a text may end just before an unmapped page
            uint64_t at = (uint64_t)p + got;
            size_t want = std::min(sizeof text - got, (size_t)(4096 - (at & 4095)));
            if (guest_read(text + got, (const void*)at, want) != 0) break;
            if (memchr(text + got, 0, want)) {
                got += want;
                break;
            }
            got += want;
        }
        if (got == 0) return add("0x%lx (bad address)", (unsigned long)p);
        add("\"");
        size_t i = 0;
        for (; i < got && i < 64 && text[i]; i++) {
            unsigned char c = (unsigned char)text[i];
            if (c == '\n') add("\\n");
            else if (c == '\t') add("\\t");
            else if (c == '"' || c == '\\') add("\\%c", c);
            else if (c < 32 || c >= 127) add("\\x%02x", c);
            else add("%c", c);
        }
        add(i < got && text[i] ? "\"..." : "\"");
    }
};

void show_arg(Line& l, char how, uint64_t v) {
    switch (how) {
    case 'd': l.add("%ld", (long)v); break;
    case 'u': l.add("%lu", (unsigned long)v); break;
    case 's': l.quoted((const char*)v); break;
    case 'v': {
        if (!v) return l.add("NULL");
        const char* vec[9];
        int n = 0;
        for (; n < 9; n++)
            if (guest_read(&vec[n], (const char* const*)v + n, sizeof vec[n]) != 0 || !vec[n]) break;
        if (n == 0 && guest_read(&vec[0], (const void*)v, sizeof vec[0]) != 0)
            return l.add("0x%lx (bad address)", (unsigned long)v);
        l.add("[");
        for (int i = 0; i < n && i < 8; i++) {
            if (i) l.add(", ");
            l.quoted(vec[i]);
        }
        l.add(n > 8 ? ", ...]" : "]");
        break;
    }
    default: l.add("0x%lx", (unsigned long)v); break;
    }
}

void trace(uint64_t nr, const uint64_t a[6], const Service* s, bool has_result, int64_t r, bool scripted) {
    if (g_opt.trace_fd < 0) return;
    Line l;
    if (g_opt.trace_raw) {
        l.add("%lx %lx %lx %lx %lx %lx %lx = ", (unsigned long)nr, (unsigned long)a[0], (unsigned long)a[1],
              (unsigned long)a[2], (unsigned long)a[3], (unsigned long)a[4], (unsigned long)a[5]);
        if (has_result) l.add("%lx\n", (unsigned long)r);
        else l.add("?\n");
    } else {
        l.add("[%d] %lu %s(", (int)getpid(), (unsigned long)nr, s ? s->name : "unknown");
        const char* how = s ? s->args : "xxxxxx";
        bool first = true;
        for (int i = 0; i < 6 && how[i]; i++) {
            if (how[i] == '-') continue;
            if (!first) l.add(", ");
            first = false;
            show_arg(l, how[i], a[i]);
        }
        l.add(")");
        if (!has_result) l.add(" = ?\n");
        else if (nr < 1000 && r < 0 && r >= -4095) l.add(" = %ld (%s)%s\n", (long)r, strerrorname_np((int)-r) ?: "?", scripted ? " [scripted]" : "");
        else l.add(" = %ld (0x%lx)%s\n", (long)r, (unsigned long)r, scripted ? " [scripted]" : "");
    }
    (void)!write(g_opt.trace_fd, l.buf, l.n);
}

const char* where(uint64_t pc, char* buf, size_t n) {
    uint64_t off;
    const char* fn = image_symbol(pc, &off);
    if (fn) snprintf(buf, n, "%s+0x%lx", fn, (unsigned long)off);
    else if (pc >= g_image.lo && pc < g_image.hi) snprintf(buf, n, "the program (no symbol)");
    else snprintf(buf, n, "norvane-run itself");
    return buf;
}

// The function that made a trapped call: the gate's caller when the call came
// through enter_syscall (its return address is on top of the stack).
uint64_t caller_pc(const greg_t* g) {
    uint64_t pc = (uint64_t)g[REG_RIP], off;
    const char* fn = image_symbol(pc, &off);
    uint64_t ret;
    if (fn && !strcmp(fn, "enter_syscall") && guest_read(&ret, (const void*)g[REG_RSP], sizeof ret) == 0) return ret;
    return pc;
}

// Services call nr. The caller's address, needed only to report an unknown
// number, is `caller`, or is worked out from the trapped registers `g`.
int64_t dispatch(uint64_t nr, const uint64_t a[6], uint64_t caller, const greg_t* g = nullptr) {
    const Service* s = nr < MAX_NR ? g_by_nr[nr] : nullptr;
    int64_t r;
    if (scripted_answer(nr, &r)) {
        trace(nr, a, s, true, r, true);
        return r;
    }
    if (!s) {
        if (nr >= MAX_NR || !g_reported[nr]) {
            if (nr < MAX_NR) g_reported[nr] = true;
            char w[160];
            fprintf(stderr, "norvane-run: unknown system call %lu (0x%lx) from %s; answered ENOSYS\n",
                    (unsigned long)nr, (unsigned long)nr, where(g ? caller_pc(g) : caller, w, sizeof w));
        }
        trace(nr, a, s, true, -ENOSYS, false);
        return -ENOSYS;
    }
    int64_t saved = t_current_nr;
    t_current_nr = (int64_t)nr;
    r = s->fn(a);
    t_current_nr = saved;
    trace(nr, a, s, true, r, false);
    return r;
}

void on_sigsys(int, siginfo_t*, void* ctx) {
    greg_t* g = ((ucontext_t*)ctx)->uc_mcontext.gregs;
    int saved_errno = errno;
    uint64_t a[6] = {(uint64_t)g[REG_RDI], (uint64_t)g[REG_RSI], (uint64_t)g[REG_RDX],
                     (uint64_t)g[REG_R10], (uint64_t)g[REG_R8], (uint64_t)g[REG_R9]};
    g[REG_RAX] = (greg_t)dispatch((uint64_t)g[REG_RAX], a, 0, g);
    errno = saved_errno;
}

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
    if (sig == SIGSEGV && addr >= g_stack_lo - 65536 && addr < g_stack_lo + 4096)
        what = "stack overflow (SIGSEGV)";
    int n;
    if (t_current_nr >= 0 && !(pc >= g_image.lo && pc < g_image.hi))
        n = snprintf(msg, sizeof msg, "norvane-run: %s: %s at address 0x%lx while servicing system call %ld (bad pointer from the program?)\n",
                     g_image.path, what, (unsigned long)addr, (long)t_current_nr);
    else
        n = snprintf(msg, sizeof msg, "norvane-run: %s: %s at address 0x%lx in %s (pc 0x%lx)\n", g_image.path, what,
                     (unsigned long)addr, where(pc, w, sizeof w), (unsigned long)pc);
    if (pc >= g_image.lo && pc < g_image.hi) fflush(stdout);  // what the program printed before it crashed
    (void)!write(2, msg, (size_t)n);
    _exit(128 + sig);
}

void install_filter() {
    // Trap a syscall when its instruction lies in [lo, hi) of the image. The
    // loader keeps images below 1 TiB, within one 4 GiB-aligned window here.
    uint32_t hi_word = (uint32_t)(g_image.lo >> 32);
    uint32_t lo32 = (uint32_t)g_image.lo, last32 = (uint32_t)(g_image.hi - 1);
    struct sock_filter f[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, instruction_pointer) + 4),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, hi_word, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, instruction_pointer)),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, lo32, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, last32, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
    };
    struct sock_fprog prog = {(unsigned short)(sizeof f / sizeof f[0]), f};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        die("cannot set no-new-privileges: %s", strerror(errno));
    if (syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &prog) != 0)
        die("cannot install the system-call trap (seccomp): %s", strerror(errno));
}

void install_handlers() {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = on_sigsys;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGSYS, &sa, nullptr);
    sa.sa_sigaction = on_fault;
    sa.sa_flags |= SA_NODEFER;  // a recovered copy leaves the handler by a jump
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP}) sigaction(sig, &sa, nullptr);
}

}  // namespace

thread_local sigjmp_buf* t_guest_recover;
bool g_trap_gate;  // --trap-gate: leave the gate unpatched, every call goes through the trap

// The fast gate: the image's enter_syscall is patched to jump here, so the
// gate's calls reach the dispatcher as ordinary calls, without a trap. The
// stub realigns the stack and passes the sixth argument and the caller's
// return address on as the seventh and eighth arguments.
extern "C" uint64_t nrv_fast_gate(uint64_t nr, uint64_t a1, uint64_t a2, uint64_t a3, uint64_t a4, uint64_t a5,
                                  uint64_t a6, uint64_t caller) {
    uint64_t a[6] = {a1, a2, a3, a4, a5, a6};
    return (uint64_t)dispatch(nr, a, caller);
}

extern "C" void nrv_fast_entry();
__asm__(
    ".text\n"
    ".globl nrv_fast_entry\n"
    "nrv_fast_entry:\n"
    "  push %rbp\n"
    "  mov %rsp, %rbp\n"
    "  and $-16, %rsp\n"
    "  sub $16, %rsp\n"
    "  mov 16(%rbp), %rax\n"  // the sixth argument, passed on the stack
    "  mov %rax, (%rsp)\n"
    "  mov 8(%rbp), %rax\n"   // the caller's return address
    "  mov %rax, 8(%rsp)\n"
    "  call nrv_fast_gate\n"
    "  leave\n"
    "  ret\n");

namespace {

// The kit's gate, byte for byte: only this exact code is patched; any other
// enter_syscall keeps trapping.
const unsigned char GATE_CODE[] = {
    0x48, 0x89, 0xf8,              // mov %rdi, %rax
    0x48, 0x89, 0xf7,              // mov %rsi, %rdi
    0x48, 0x89, 0xd6,              // mov %rdx, %rsi
    0x48, 0x89, 0xca,              // mov %rcx, %rdx
    0x4d, 0x89, 0xc2,              // mov %r8, %r10
    0x4d, 0x89, 0xc8,              // mov %r9, %r8
    0x4c, 0x8b, 0x4c, 0x24, 0x08,  // mov 8(%rsp), %r9
    0x0f, 0x05,                    // syscall
    0xc3,                          // ret
};

void patch_gate() {
    uint64_t at = image_lookup("enter_syscall");
    if (!at || at < g_image.text_lo || at + sizeof GATE_CODE > g_image.text_hi) return;
    if (memcmp((const void*)at, GATE_CODE, sizeof GATE_CODE) != 0) return;
    uint64_t page = at & ~(uint64_t)4095, end = (at + 12 + 4095) & ~(uint64_t)4095;
    if (mprotect((void*)page, end - page, PROT_READ | PROT_WRITE | PROT_EXEC) != 0) return;
    unsigned char stub[12] = {0x48, 0xb8};  // movabs $nrv_fast_entry, %rax; jmp *%rax
    uint64_t target = (uint64_t)&nrv_fast_entry;
    memcpy(stub + 2, &target, 8);
    stub[10] = 0xff;
    stub[11] = 0xe0;
    memcpy((void*)at, stub, sizeof stub);
    mprotect((void*)page, end - page, PROT_READ | PROT_EXEC);
}

}  // namespace

bool scripted_answer(uint64_t nr, int64_t* v) {
    auto it = g_scripts.find(nr);
    if (it == g_scripts.end()) return false;
    Script& s = it->second;
    *v = s.values[std::min(s.next, s.values.size() - 1)];
    if (s.next < s.values.size()) s.next++;
    return true;
}

bool add_answers(const char* text) {
    char* end;
    unsigned long long nr = strtoull(text, &end, 0);
    if (end == text || *end != '=') return false;
    Script s;
    const char* p = end + 1;
    for (;;) {
        // Negative values in decimal, or any 64-bit pattern (0x8000000000000002).
        long long v = *p == '-' ? strtoll(p, &end, 0) : (long long)strtoull(p, &end, 0);
        if (end == p) return false;
        s.values.push_back(v);
        if (*end == 0) break;
        if (*end != ',') return false;
        p = end + 1;
    }
    g_scripts[nr] = s;
    return true;
}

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

void trace_noreturn(uint64_t nr, const uint64_t a[6]) {
    trace(nr, a, nr < MAX_NR ? g_by_nr[nr] : nullptr, false, 0, false);
}

[[noreturn]] void run_image(int argc, char** argv, char** envp) {
    build_index();
    prepare_guest_thread();
    install_handlers();
    // The program's stack, with a guard page below it.
    char* stack = (char*)mmap(nullptr, GUEST_STACK + 4096, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (stack == MAP_FAILED) die("cannot allocate the program's stack");
    mprotect(stack, 4096, PROT_NONE);
    g_stack_lo = (uint64_t)stack + 4096;
    g_stack_hi = (uint64_t)stack + 4096 + GUEST_STACK;
    if (!g_trap_gate) patch_gate();
    install_filter();
    // Switch to the program's stack and call entry(argc, argv, envp); the
    // entry never returns (every path ends in exit).
    uint64_t top = (g_stack_hi - 64) & ~(uint64_t)15;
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
