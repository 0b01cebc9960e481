/* Signals inside the program: the system delivers none to a program's
 * handlers, so the signals a program gets are those it raises itself (raise,
 * kill of itself, abort). Handlers, the blocked mask and pending signals are
 * kept here as POSIX describes them: a blocked signal waits until unblocked,
 * SIG_DFL ends the program with status 128 + signal (as a shell reports a
 * program a signal ended), except for the signals that are ignored by
 * default. sigsetjmp and siglongjmp keep the mask; _setjmp and _longjmp are
 * setjmp and longjmp, which never touch it. */
#include <errno.h>
#include <setjmp.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>
#include "glue.h"

#undef sigemptyset
#undef sigfillset
#undef sigaddset
#undef sigdelset
#undef sigismember

static struct sigaction actions[NSIG];
static sigset_t blocked, pending;

#define BIT(sig) ((sigset_t)1 << (sig))
#define UNBLOCKABLE (BIT(SIGKILL) | BIT(SIGSTOP))

static int valid(int sig) { return sig > 0 && sig < NSIG; }

static int ignored_by_default(int sig) { return sig == SIGCHLD || sig == SIGURG || sig == SIGWINCH || sig == SIGCONT; }

/* The default end: status 128 + signal. The call is made by a syscall
 * instruction of its own, not the gate: the kernel then has the program's
 * registers, and reports where a crash signal (abort's SIGABRT) was raised. */
static void end_by(int sig) {
    long r;
    __asm__ volatile("syscall" : "=a"(r) : "a"((long)SYS_RAISE), "D"((long)sig) : "rcx", "r11", "memory");
    _exit(128 + sig); /* a kernel without the call */
}

static void deliver(int sig) {
    struct sigaction a = actions[sig];
    if (a.sa_handler == SIG_IGN) return;
    if (a.sa_handler == SIG_DFL) {
        if (ignored_by_default(sig)) return;
        end_by(sig);
    }
    if (a.sa_flags & SA_RESETHAND) actions[sig].sa_handler = SIG_DFL;
    sigset_t saved = blocked;
    blocked |= a.sa_mask & ~UNBLOCKABLE;
    if (!(a.sa_flags & SA_NODEFER)) blocked |= BIT(sig);
    if (a.sa_flags & SA_SIGINFO) {
        siginfo_t info;
        memset(&info, 0, sizeof info);
        info.si_signo = sig;
        info.si_code = SI_USER;
        a.sa_sigaction(sig, &info, NULL);
    } else {
        a.sa_handler(sig);
    }
    blocked = saved;
}

/* Delivers the pending signals no longer blocked; how many. */
static int deliver_pending(void) {
    int n = 0;
    for (int sig = 1; sig < NSIG; sig++) {
        if ((pending & BIT(sig)) && !(blocked & BIT(sig))) {
            pending &= ~BIT(sig);
            deliver(sig);
            n++;
        }
    }
    return n;
}

int sigaction(int sig, const struct sigaction* act, struct sigaction* old) {
    if (!valid(sig) || (act && (sig == SIGKILL || sig == SIGSTOP))) return (int)__nstd_fail(EINVAL);
    if (old) *old = actions[sig];
    if (act) actions[sig] = *act;
    return 0;
}

_sig_func_ptr signal(int sig, _sig_func_ptr handler) {
    struct sigaction act, old;
    memset(&act, 0, sizeof act);
    act.sa_handler = handler;
    if (sigaction(sig, &act, &old)) return SIG_ERR;
    return old.sa_handler;
}

int raise(int sig) {
    if (!valid(sig)) return (int)__nstd_fail(EINVAL);
    if (blocked & BIT(sig)) pending |= BIT(sig);
    else deliver(sig);
    return 0;
}

int sigprocmask(int how, const sigset_t* set, sigset_t* old) {
    sigset_t was = blocked;
    if (set) {
        switch (how) {
        case SIG_BLOCK: blocked |= *set; break;
        case SIG_UNBLOCK: blocked &= ~*set; break;
        case SIG_SETMASK: blocked = *set; break;
        default: return (int)__nstd_fail(EINVAL);
        }
        blocked &= ~UNBLOCKABLE;
    }
    if (old) *old = was;
    deliver_pending();
    return 0;
}

int sigpending(sigset_t* set) {
    *set = pending;
    return 0;
}

/* Waits for a signal with the mask set: a pending one it unblocks is
 * delivered (EINTR, as POSIX answers); with none, no signal can come and the
 * call answers ENOSYS rather than waiting for ever. */
int sigsuspend(const sigset_t* mask) {
    sigset_t saved = blocked;
    blocked = *mask & ~UNBLOCKABLE;
    int n = deliver_pending();
    blocked = saved;
    return (int)__nstd_fail(n ? EINTR : ENOSYS);
}

int pause(void) {
    sigset_t now = blocked;
    return sigsuspend(&now);
}

int sigemptyset(sigset_t* set) {
    *set = 0;
    return 0;
}
int sigfillset(sigset_t* set) {
    *set = ~(sigset_t)0;
    return 0;
}
int sigaddset(sigset_t* set, int sig) {
    if (!valid(sig)) return (int)__nstd_fail(EINVAL);
    *set |= BIT(sig);
    return 0;
}
int sigdelset(sigset_t* set, int sig) {
    if (!valid(sig)) return (int)__nstd_fail(EINVAL);
    *set &= ~BIT(sig);
    return 0;
}
int sigismember(const sigset_t* set, int sig) {
    if (!valid(sig)) return (int)__nstd_fail(EINVAL);
    return (*set & BIT(sig)) != 0;
}

int __nstd_sigsave(sigjmp_buf env, int save) {
    env->__saved = save;
    if (save) env->__mask = blocked;
    return 0;
}

void siglongjmp(sigjmp_buf env, int value) {
    if (env->__saved) sigprocmask(SIG_SETMASK, &env->__mask, NULL);
    longjmp(env->__env, value);
}

__asm__(".text\n"
        ".globl _setjmp\n.type _setjmp,@function\n_setjmp: jmp setjmp\n"
        ".globl _longjmp\n.type _longjmp,@function\n_longjmp: jmp longjmp\n");
