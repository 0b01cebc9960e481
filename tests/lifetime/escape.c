/* Ways a program tries to outlive its run, outgrow its caps or reach the host
 * around norvane-run's services (raw system calls from memory it mapped
 * executable), chosen by the first argument; tests/lifetime/supervisor_test.py
 * runs each confined and --unconfined and checks the host afterwards. */
#include <sysgate.h>
#include <termcalls.h>
#include <nposix/fcntl.h>
#include <nposix/unistd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "../common/rawcall.h"

static rawcall_fn sys;

enum { NR_WRITE = 1, NR_OPENAT = 257, NR_NANOSLEEP = 35, NR_FORK = 57, NR_EXIT = 231, NR_SETSID = 112,
       NR_SIGACTION = 13, NR_FCHMODAT = 268, NR_CLOCK = 228, NR_GETDENTS = 217, NR_IOCTL = 16,
       NR_SETPGID = 109, NR_GETPID = 39, NR_FALLOCATE = 285, NR_PWRITE = 18, NR_UNLINK = 87, NR_SYMLINK = 88 };

static void say(const char* fmt, long v) {
    char line[256];
    snprintf(line, sizeof line, fmt, v);
    napi_Output(line);
}

static void nap(long ms) {
    long ts[2] = {ms / 1000, (ms % 1000) * 1000000};
    sys(NR_NANOSLEEP, (long)ts, 0, 0, 0, 0, 0);
}

/* Every signal that can be ignored ignored, in a session of its own (or a
 * process group of its own in the same session, to reach its terminal): only
 * a kill of every process of the run can end it. */
static void unkillable(int session) {
    sys(session ? NR_SETSID : NR_SETPGID, 0, 0, 0, 0, 0, 0);
    long act[4] = {1 /* SIG_IGN */, 0, 0, 0};
    for (long sig = 1; sig <= 31; sig++)
        if (sig != 9 && sig != 19) sys(NR_SIGACTION, sig, (long)act, 0, 8, 0, 0);
}

static long cpu_ms(void) {
    long ts[2];
    sys(NR_CLOCK, 2 /* CLOCK_PROCESS_CPUTIME_ID */, (long)ts, 0, 0, 0, 0);
    return ts[0] * 1000 + ts[1] / 1000000;
}

int main(int argc, char** argv) {
    const char* what = argc > 1 ? argv[1] : "";
    const char* arg = argc > 2 ? argv[2] : "";
    sys = rawcall_setup();
    if (!strcmp(what, "fd")) { /* an inherited folder descriptor 5: a file beside the root made mode 777 */
        say("fchmodat: %ld\n", sys(NR_FCHMODAT, 5, (long)arg, 0777, 0, 0, 0));
    } else if (!strcmp(what, "orphan")) { /* a raw double fork: a grandchild nobody of the run waits for */
        long child = sys(NR_FORK, 0, 0, 0, 0, 0, 0);
        if (child == 0) {
            if (sys(NR_FORK, 0, 0, 0, 0, 0, 0) == 0) {
                unkillable(1);
                nap(20000);
            }
            sys(NR_EXIT, 0, 0, 0, 0, 0, 0);
        }
        napi_Sleep(300); /* the grandchild set up */
        say("orphaned: %ld\n", child > 0);
    } else if (!strcmp(what, "chain")) { /* processor time spread over a chain of forks */
        if (sys(NR_FORK, 0, 0, 0, 0, 0, 0) == 0) {
            unkillable(1);
            for (int k = 0; k < 40; k++) {
                long start = cpu_ms();
                while (cpu_ms() - start < 300) {
                }
                if (sys(NR_FORK, 0, 0, 0, 0, 0, 0) != 0) sys(NR_EXIT, 0, 0, 0, 0, 0, 0);
            }
            sys(NR_EXIT, 0, 0, 0, 0, 0, 0);
        }
        napi_Sleep(atoi(arg));
        say("chain ran its time\n", 0);
    } else if (!strcmp(what, "memory")) { /* four processes, arg MiB each, touched */
        long mib = atoi(arg);
        int first = 1;
        for (int k = 0; k < 3 && first; k++)
            if (napi_Fork() == 0) first = 0;
        char* p = (char*)napi_MapMemory(0, (uint64_t)mib << 20, 0);
        if (p) memset(p, 1, (size_t)mib << 20);
        say(p ? "touched %ld MiB\n" : "refused %ld MiB\n", mib);
        napi_Sleep(first ? 4000 : 2000); /* the first process last */
    } else if (!strcmp(what, "hog")) { /* two children of 120 MiB, then the first process past them (arg MiB) */
        long mib = atoi(arg);
        int first = 1;
        for (int k = 0; k < 2 && first; k++)
            if (napi_Fork() == 0) first = 0, mib = 120;
        napi_Sleep(first ? 500 : 0); /* the children's pages first: the first process is the largest */
        char* p = (char*)napi_MapMemory(0, (uint64_t)mib << 20, 0);
        if (p) memset(p, 1, (size_t)mib << 20);
        say(p ? "touched %ld MiB\n" : "refused %ld MiB\n", mib);
        napi_Sleep(first ? 3000 : 20000); /* however slow the first is, the children are still there */
    } else if (!strcmp(what, "fsize")) { /* a write far out, and a large allocation */
        int fd = open("big.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        say("write at 1 TiB: %ld\n", sys(NR_PWRITE, fd, (long)"x", 1, 1L << 40, 0, 0));
        say("allocate 1.5 GiB: %ld\n", sys(NR_FALLOCATE, fd, 0, 0, 3L << 29, 0, 0));
        close(fd);
        sys(NR_UNLINK, (long)"root/big.bin", 0, 0, 0, 0, 0); /* from the folder the run started in */
    } else if (!strcmp(what, "plant")) { /* a link in the root to a file outside it */
        say("planted: %ld\n", sys(NR_SYMLINK, (long)arg, (long)"root/planted.txt", 0, 0, 0, 0));
    } else if (!strcmp(what, "append")) { /* a host file by its path */
        long fd = sys(NR_OPENAT, -100, (long)arg, O_WRONLY | O_APPEND, 0, 0, 0);
        if (fd >= 0) sys(NR_WRITE, fd, (long)"appended\n", 9, 0, 0, 0);
        say("append: %ld\n", fd < 0 ? fd : 0);
    } else if (!strcmp(what, "closedout")) { /* standard output closed: a file of its own, then a line printed */
        int fd = open("own.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        napi_Printf("printed line\n");
        napi_Sleep(100);
        sys(NR_WRITE, fd, (long)"file data\n", 10, 0, 0, 0);
        close(fd);
    } else if (!strcmp(what, "cpuout")) { /* lines, then busy without a call until the cap */
        for (int i = 0; i < 3000; i++) napi_Printf("line %d\n", i);
        for (volatile unsigned long n = 0;; n++) {
        }
    } else if (!strcmp(what, "proc")) { /* how many processes /proc shows */
        long fd = sys(NR_OPENAT, -100, (long)"/proc", O_RDONLY | O_DIRECTORY, 0, 0, 0);
        long count = 0, got;
        char buf[8192];
        while (fd >= 0 && (got = sys(NR_GETDENTS, fd, (long)buf, sizeof buf, 0, 0, 0)) > 0)
            for (long at = 0; at < got;) {
                unsigned short len = *(unsigned short*)(buf + at + 16);
                char c = buf[at + 19];
                count += c >= '0' && c <= '9';
                at += len;
            }
        say("processes: %ld\n", count);
    } else if (!strcmp(what, "terminal")) { /* a grandchild that takes the terminal after a while */
        if (sys(NR_FORK, 0, 0, 0, 0, 0, 0) == 0) {
            if (sys(NR_FORK, 0, 0, 0, 0, 0, 0) == 0) {
                unkillable(0);
                nap(1000);
                long me = sys(NR_GETPID, 0, 0, 0, 0, 0, 0);
                int pgrp = (int)me;
                sys(NR_IOCTL, 0, 0x5410 /* TIOCSPGRP */, (long)&pgrp, 0, 0, 0);
                nap(20000);
            }
            sys(NR_EXIT, 0, 0, 0, 0, 0, 0);
        }
        napi_Sleep(300);
        say("terminal taker started\n", 0);
    } else if (!strcmp(what, "flood")) { /* output for ever */
        for (;;) napi_Output("a line of output that nobody reads\n");
    } else if (!strcmp(what, "sleep")) {
        napi_Sleep(20000);
    } else {
        say("unknown case\n", 0);
        return 2;
    }
    return 0;
}
