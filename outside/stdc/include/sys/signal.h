/* The library's sys/signal.h with the full POSIX struct sigaction in place
 * of its short one (sa_sigaction and the flags SA_SIGINFO, SA_RESTART,
 * SA_NODEFER, SA_RESETHAND), and the signal-set operations as functions. */
#ifndef NORVANE_STDC_SYS_SIGNAL_H
#define NORVANE_STDC_SYS_SIGNAL_H

#define sigaction __nstd_library_sigaction
#include_next <sys/signal.h>
#undef sigaction
/* The signal-set functions check the signal number; the library's macros
 * of the same names do not. */
#undef sigaddset
#undef sigdelset
#undef sigemptyset
#undef sigfillset
#undef sigismember

#ifdef __cplusplus
extern "C" {
#endif
struct sigaction {
    union {
        void (*sa_handler)(int);
        void (*sa_sigaction)(int, siginfo_t*, void*);
    } __sa_handler;
    sigset_t sa_mask;
    int sa_flags;
};
#define sa_handler __sa_handler.sa_handler
#define sa_sigaction __sa_handler.sa_sigaction

#define SA_NOCLDWAIT 0x2
#define SA_SIGINFO 0x4
#define SA_ONSTACK 0x08000000
#define SA_RESTART 0x10000000
#define SA_NODEFER 0x40000000
#define SA_RESETHAND 0x80000000

int sigaction(int sig, const struct sigaction* __restrict act, struct sigaction* __restrict old);
#ifdef __cplusplus
}
#endif

#endif
