/* The guest side of the soak (soak.py): processes that start and end other
 * processes, write and read files and print numbered lines, chosen by the
 * first argument:
 *   work SEED DEPTH TAG    a random mix (seeded) of lines, file round trips,
 *                          napi_Fork, napi_RunArgs and napi_Execve chains,
 *                          DEPTH levels deep
 *   cap KIND TAG           lines, then pushes one cap: mem, cpu, procs,
 *                          fsize or files
 *   hostile KIND TAG       lines, and a process that is hard to end: orphan
 *                          (raw double fork, own session, every signal
 *                          ignored), stopped, ignore (main ignores every
 *                          signal and prints on), flood (prints for ever),
 *                          setsid (a child in its own session that sleeps)
 * The last argument is the soak's marker; it is passed on to every image
 * started, so that soak.py finds every process of the runs by it.
 *
 * Every line a process prints is "<tag> <n>", n counting from 0 in that
 * process; a process whose work is done writes the number of its lines into
 * /d-<tag> before it ends (or execs). soak.py checks the lines against these
 * counts: each once, none lost. A file that reads back other than written
 * prints "<tag> CORRUPT". */
#include <sysgate.h>
#include <termcalls.h>
#include <nposix/fcntl.h>
#include <nposix/unistd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "../common/rawcall.h"

enum { NR_NANOSLEEP = 35, NR_FORK = 57, NR_EXIT = 231, NR_SETSID = 112, NR_SIGACTION = 13, NR_GETPID = 39,
       NR_KILL = 62 };

static char tag[160];
static int lines;          /* lines this process has printed */
static uint64_t rng;
static char self[] = "/soak.elf"; /* the image, in the run's root */
static char* mark;
static uint64_t started[64];
static int nstarted;
static rawcall_fn sys;

static uint64_t next(void) { /* splitmix64 */
    uint64_t z = (rng += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

static void seed_from(const char* s, const char* t) {
    for (rng = 0; *s >= '0' && *s <= '9'; s++) rng = rng * 10 + (uint64_t)(*s - '0');
    for (; *t; t++) rng = rng * 131 + (unsigned char)*t;
    next();
}

static void print_lines(int n) {
    for (int i = 0; i < n; i++) napi_Printf("%s %d\n", tag, lines++);
}

/* This process becomes a new one of the run, named child. */
static void become(const char* child) {
    snprintf(tag, sizeof tag, "%s", child);
    lines = 0;
    nstarted = 0;
    seed_from("1", child);
}

static void nap(long ms) {
    long ts[2] = {ms / 1000, (ms % 1000) * 1000000};
    sys(NR_NANOSLEEP, (long)ts, 0, 0, 0, 0, 0);
}

/* Every signal that can be ignored ignored. */
static void ignore_all(void) {
    long act[4] = {1 /* SIG_IGN */, 0, 0, 0};
    for (long sig = 1; sig <= 31; sig++)
        if (sig != 9 && sig != 19) sys(NR_SIGACTION, sig, (long)act, 0, 8, 0, 0);
}

/* The process pid is no longer in the run (up to 30 s). */
static void wait_gone(uint64_t pid) {
    static NapiTaskInfo tasks[256];
    for (int i = 0; i < 3000; i++) {
        uint64_t n = napi_GetTaskList(tasks, 256), seen = 0;
        if (__nerr(n)) return;
        for (uint64_t k = 0; k < n && k < 256; k++) seen |= tasks[k].pid == pid;
        if (!seen) return;
        napi_Sleep(10);
    }
}

/* The processes this one started have ended; its count of lines written. */
static void done(void) {
    for (int i = 0; i < nstarted; i++) wait_gone(started[i]);
    char name[200], count[32];
    snprintf(name, sizeof name, "/d-%s", tag);
    int n = snprintf(count, sizeof count, "%d\n", lines);
    napi_CreateFile(name);
    napi_WriteFile(name, count, (uint64_t)n, 0);
}

/* A file of random size and bytes written, read back and compared. */
static void file_round_trip(void) {
    static char a[128 << 10], b[128 << 10];
    uint64_t n = 1 + next() % sizeof a, x = next();
    for (uint64_t i = 0; i < n; i++) a[i] = (char)((x = x * 6364136223846793005ULL + 1) >> 56);
    char name[200];
    snprintf(name, sizeof name, "/f-%s", tag);
    napi_CreateFile(name);
    uint64_t w = napi_WriteFile(name, a, n, 0);
    if (__nerr(w)) return; /* a cap or a full disk: nothing to compare */
    uint64_t r = napi_ReadFile(name, b, n, 0);
    if (r != n || memcmp(a, b, n)) napi_Printf("%s CORRUPT %d %d\n", tag, (int)w, (int)r);
    napi_DeleteFile(name);
}

static void started_one(uint64_t pid) {
    if (!__nerr(pid) && pid && nstarted < 64) started[nstarted++] = pid;
}

static int work(int depth) {
    int steps = 1 + (int)(next() % 5);
    for (int step = 0; step < steps; step++) {
        char child[200], seed[32], level[16];
        snprintf(child, sizeof child, "%s.%d", tag, step);
        switch (next() % (depth > 0 ? 7 : 4)) {
        case 0:
        case 1: print_lines(1 + (int)(next() % 300)); break;
        case 2: file_round_trip(); break;
        case 3: napi_Sleep(next() % 60); break;
        case 4:
        case 5: {
            uint64_t pid = napi_Fork();
            if (pid == 0) {
                become(child);
                work(depth - 1);
                done();
                napi_Exit(0);
            }
            started_one(pid);
            break;
        }
        case 6: {
            snprintf(seed, sizeof seed, "%llu", (unsigned long long)(next() >> 1));
            snprintf(level, sizeof level, "%d", depth - 1);
            WSTR argv[] = {self, "work", seed, level, child, mark, 0};
            started_one(napi_RunArgs(self, argv));
            break;
        }
        }
    }
    done();
    if (depth > 0 && next() % 4 == 0) { /* the chain goes on in the next image */
        char after[200], seed[32], level[16];
        snprintf(after, sizeof after, "%sx", tag);
        snprintf(seed, sizeof seed, "%llu", (unsigned long long)(next() >> 1));
        snprintf(level, sizeof level, "%d", depth - 1);
        WSTR argv[] = {self, "work", seed, level, after, mark, 0};
        napi_Execve(self, argv, 0);
        napi_Printf("%s EXEC FAILED\n", tag);
    }
    return 0;
}

static int cap(const char* kind) {
    print_lines(50);
    if (!strcmp(kind, "mem")) { /* 8 MiB more at a time, touched */
        for (;;) {
            char* p = napi_MapMemory(0, 8 << 20, 0);
            if (!p) break;
            memset(p, 1, 8 << 20);
            print_lines(1);
        }
    } else if (!strcmp(kind, "cpu")) { /* busy, a line now and then */
        for (;;) {
            for (volatile unsigned long n = 0; n < 20000000; n++) {
            }
            print_lines(1);
        }
    } else if (!strcmp(kind, "procs")) { /* children until one is refused */
        for (int k = 0; k < 64; k++) {
            uint64_t pid = napi_Fork();
            if (pid == 0) {
                char child[200];
                snprintf(child, sizeof child, "%s.%d", tag, k);
                become(child);
                print_lines(3);
                napi_Sleep(300);
                done();
                napi_Exit(0);
            }
            if (__nerr(pid)) break;
            started_one(pid);
            print_lines(1);
        }
    } else if (!strcmp(kind, "fsize")) { /* a file grown 1 MiB at a time until refused */
        static char chunk[1 << 20];
        memset(chunk, 'f', sizeof chunk);
        napi_CreateFile("/grow.bin");
        for (uint64_t at = 0; at < (256ULL << 20); at += sizeof chunk) {
            if (__nerr(napi_WriteFile("/grow.bin", chunk, sizeof chunk, at))) break;
            print_lines(1);
        }
        napi_DeleteFile("/grow.bin");
    } else if (!strcmp(kind, "files")) { /* descriptors until refused, then closed again */
        static int fds[4096];
        int n = 0;
        while (n < 4096 && (fds[n] = open(self, O_RDONLY)) >= 0)
            if (n++ % 8 == 0) print_lines(1);
        while (n > 0) close(fds[--n]);
        print_lines(5);
    }
    done();
    return 0;
}

static int hostile(const char* kind) {
    print_lines(20);
    if (!strcmp(kind, "orphan")) {
        if (sys(NR_FORK, 0, 0, 0, 0, 0, 0) == 0) {
            if (sys(NR_FORK, 0, 0, 0, 0, 0, 0) == 0) {
                sys(NR_SETSID, 0, 0, 0, 0, 0, 0);
                ignore_all();
                nap(30000);
            }
            sys(NR_EXIT, 0, 0, 0, 0, 0, 0);
        }
        napi_Sleep(200);
    } else if (!strcmp(kind, "stopped")) {
        uint64_t pid = napi_Fork();
        if (pid == 0) {
            become("stopped");
            print_lines(10);
            done();
            sys(NR_KILL, sys(NR_GETPID, 0, 0, 0, 0, 0, 0), 19 /* SIGSTOP */, 0, 0, 0, 0);
            napi_Exit(0);
        }
        napi_Sleep(300);
    } else if (!strcmp(kind, "ignore")) {
        ignore_all();
        if (napi_Fork() == 0) become("ignoring");
        for (;;) {
            print_lines(5);
            napi_Sleep(5);
        }
    } else if (!strcmp(kind, "flood")) {
        for (;;) print_lines(100);
    } else if (!strcmp(kind, "setsid")) {
        if (napi_Fork() == 0) {
            sys(NR_SETSID, 0, 0, 0, 0, 0, 0);
            nap(30000);
            napi_Exit(0);
        }
        napi_Sleep(100);
    }
    print_lines(20);
    done();
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const char* what = argv[1];
    mark = argv[argc - 1];
    sys = rawcall_setup();
    if (!strcmp(what, "work") && argc == 6) {
        snprintf(tag, sizeof tag, "%s", argv[4]);
        seed_from(argv[2], tag);
        return work(atoi(argv[3]));
    }
    snprintf(tag, sizeof tag, "%s", argv[3]);
    seed_from("7", tag);
    if (!strcmp(what, "cap") && argc == 5) return cap(argv[2]);
    if (!strcmp(what, "hostile") && argc == 5) return hostile(argv[2]);
    return 2;
}
