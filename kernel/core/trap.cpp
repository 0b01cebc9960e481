// The trap: every `syscall` executed by the image's code raises SIGSYS
// (seccomp filter on the image's address range); the handler passes the
// number and arguments to the dispatcher and puts the result in rax.
#include "core/trap.h"

#include "core/broker.h"
#include "core/confine.h"
#include "core/dispatch.h"
#include "core/image.h"
#include "host/message.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

void on_sigsys(int, siginfo_t*, void* ctx) {
    greg_t* g = ((ucontext_t*)ctx)->uc_mcontext.gregs;
    int saved_errno = errno;
    uint64_t a[6] = {(uint64_t)g[REG_RDI], (uint64_t)g[REG_RSI], (uint64_t)g[REG_RDX],
                     (uint64_t)g[REG_R10], (uint64_t)g[REG_R8],  (uint64_t)g[REG_R9]};
    g[REG_RAX] = (greg_t)dispatch((uint64_t)g[REG_RAX], a, 0, g);
    errno = saved_errno;
}

}  // namespace

void install_trap_handler() {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = on_sigsys;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGSYS, &sa, nullptr);
}

void install_trap_filter() {
    // Trap a syscall when its instruction lies in [lo, hi) of the image,
    // comparing the whole 64-bit address (an image may cross a 4 GiB line),
    // unless it lies in norvane-run's own code and data, which an image that
    // spans a wide gap (code above 4 GiB) may surround.
    uint32_t lo_hi = (uint32_t)(g_image.lo >> 32), lo_lo = (uint32_t)g_image.lo;
    uint32_t last_hi = (uint32_t)((g_image.hi - 1) >> 32), last_lo = (uint32_t)(g_image.hi - 1);
    uint64_t own_lo = self_lo(), own_hi = self_hi();
    uint32_t own_word = (uint32_t)(own_lo >> 32);
    if (own_word != (uint32_t)((own_hi - 1) >> 32)) own_hi = ((uint64_t)own_word + 1) << 32;  // its first 4 GiB part
    constexpr uint32_t IP_LO = offsetof(struct seccomp_data, instruction_pointer), IP_HI = IP_LO + 4;
    // Every call the trap leaves alone goes on to what follows the block (21
    // instructions): the confinement's call filter, else allowed.
    constexpr uint32_t END = 21;
    auto on = [](uint32_t at) { return (struct sock_filter)BPF_JUMP(BPF_JMP | BPF_JA, END - at - 1, 0, 0); };
    std::vector<struct sock_filter> f = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        on(2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, IP_HI),                    // 3
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, own_word, 0, 3),          // not norvane-run's high word: (8)
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, IP_LO),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, (uint32_t)own_lo, 0, 1),   // below norvane-run: (8)
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, (uint32_t)own_hi, 0, 11),  // inside it: on (19)
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, IP_HI),                    // 8
        BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, lo_hi, 4, 0),  // above lo's high word: check last (14)
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, lo_hi, 1, 0),  // below it: on
        on(11),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, IP_LO),           // 12: same high word as lo
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, lo_lo, 0, 5),    // below lo: on (19)
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, IP_HI),           // 14: ip >= lo
        BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, last_hi, 3, 0),  // above last: on (19)
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, last_hi, 0, 3),  // below last's high word: trap (20)
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, IP_LO),
        BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, last_lo, 0, 1),
        on(19),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),  // 20
    };
    const std::vector<struct sock_filter>& calls = confine_call_filter();
    if (calls.empty()) f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    else f.insert(f.end(), calls.begin(), calls.end());
    struct sock_fprog prog = {(unsigned short)f.size(), f.data()};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) die("cannot set no-new-privileges: %s", strerror(errno));
    // With the broker, the filter's listener goes to it (the calls it answers, see broker.h).
    unsigned flags = SECCOMP_FILTER_FLAG_TSYNC;
    if (broker_running()) flags |= SECCOMP_FILTER_FLAG_NEW_LISTENER | SECCOMP_FILTER_FLAG_TSYNC_ESRCH;
    long listener = syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, flags, &prog);
    if (listener < 0) die("cannot install the system-call trap (seccomp): %s", strerror(errno));
    if (broker_running()) broker_hand((int)listener);
}
