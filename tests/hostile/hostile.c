/* A program that pushes norvane-run as a careless or hostile one would, for
 * hostile_test.py. Modes (argv[1]):
 *   collect  starts 300 short processes one after another (fork, then start)
 *   memory   uses up its memory, then asks for the task list, makes an
 *            unknown call and starts an image with 1500 pointers to one
 *            100 KiB text
 *   args     starts and execs with 4 MiB of arguments
 *   read     reads lines with napi_Input in two processes (a fork) until the
 *            end of input, each printing "<who> <line>"
 *   write    writes 64 MiB of 'x' into the new file /big.bin
 *   files    the user's name, /dev/ptmx, then exec of this image (hello)
 *   flood    prints 20000 numbered lines with standard input non-blocking
 *   unmap    tries to unmap, protect and move norvane-run's memory, and its own
 *   unknown  makes unknown calls (each number several times, then 300 more)
 *   tmp      writes /tmp/shared.txt, then reads it from an image started
 *            (napi_RunArgs) and from one a forked process execs (tmpread)
 *   hello    prints "hello" and ends; quit ends at once */
#include <termcalls.h>
#include <nposix/fcntl.h>
#include <nposix/sys/ioctl.h>
#include <nposix/sys/mman.h>
#include <errno.h>
#include <string.h>
#include "../common/check.h"

#define SELF "/img_hostile.elf"

static NapiTaskInfo tasks[64];

/* Waits up to 5 s for the process pid to leave the run. */
static int gone(uint64_t pid) {
    for (int i = 0; i < 500; i++) {
        uint64_t n = napi_GetTaskList(tasks, 64), seen = 0;
        for (uint64_t k = 0; k < n && k < 64; k++) seen |= tasks[k].pid == pid;
        if (!seen) return 1;
        napi_Sleep(10);
    }
    return 0;
}

/* Each process ends before the next starts: with --procs 24, none of them
 * may be refused once they have ended. */
static int collect(void) {
    for (int i = 0; i < 200; i++) {
        uint64_t pid = napi_Fork();
        if (pid == 0) napi_Exit(0);
        if (__nerr(pid)) return napi_Printf("fork %d: %d\n", i, (int)pid), 1;
        napi_Sleep(2);
    }
    WSTR argv[] = {"quit", "quit", 0};
    for (int i = 0; i < 100; i++) {
        uint64_t pid = napi_RunArgs(SELF, argv);
        if (__nerr(pid)) return napi_Printf("start %d: %d\n", i, (int)pid), 1;
        if (!gone(pid)) return napi_Printf("start %d: still running\n", i), 1;
    }
    napi_Printf("all collected\n");
    return 3; /* the status reaches the run's end through the terminal's stand-in */
}

/* A text of n bytes of 'a' (n < 1 MiB), from the program's own memory. */
static WSTR text_of(uint64_t n) {
    static char big[1 << 20];
    memset(big, 'a', n);
    big[n] = 0;
    return big;
}

static WSTR many[1501];

static int memory(void) {
    WSTR one = text_of(100 * 1024);
    for (int i = 0; i < 1500; i++) many[i] = one;
    many[0] = "img";
    /* All the address space there is, in ever smaller pieces. */
    for (uint64_t size = 1ULL << 30; size >= 4096; size /= 2)
        while (napi_MapMemory(0, size, 0)) {}
    uint64_t n = napi_GetTaskList(tasks, 64);
    napi_Printf("tasks %s\n", n == (uint64_t)-ENOMEM || (n >= 2 && n < 64) ? "answered" : "wrong");
    enter_syscall(4321, 0, 0, 0, 0, 0, 0); /* reported without memory to spare */
    int64_t r = (int64_t)napi_RunArgs(SELF, many);
    napi_Printf("start %s\n", r == -E2BIG || r == -ENOMEM ? "refused" : "wrong");
    return 0;
}

static int args(void) {
    WSTR one = text_of(100 * 1024);
    for (int i = 0; i < 40; i++) many[i] = one;
    many[0] = "img";
    many[40] = 0;
    napi_Printf("start %d\n", (int)napi_RunArgs(SELF, many));
    napi_Printf("exec %d\n", (int)napi_Execve(SELF, many, 0));
    return 0;
}

static int read_lines(void) {
    uint64_t child = napi_Fork();
    const char* who = child ? "parent" : "child";
    char line[1024];
    while (napi_Input(line) >= 0) napi_Printf("%s %s\n", who, line);
    if (child && !gone(child)) napi_Printf("child still running\n");
    return 0;
}

static int write_file(void) {
    uint64_t size = 64 << 20;
    char* data = napi_MapMemory(0, size, 0);
    if (!data) return 2;
    memset(data, 'x', size);
    napi_CreateFile("/big.bin");
    napi_Printf("writing\n");
    napi_Sleep(1); /* the line shows before the write starts */
    napi_Printf("write %d\n", (int)napi_WriteFile("/big.bin", data, size, 0));
    return 0;
}

static int files(char** argv) {
    UserInfo u;
    napi_GetCurrentUser(&u);
    napi_Printf("user %s\n", u.name);
    int fd = open("/dev/ptmx", O_RDWR | O_NOCTTY);
    napi_Printf("ptmx %s\n", fd >= 0 ? "opened" : "refused");
    WSTR again[] = {argv[0], "hello", 0};
    napi_Printf("exec %d\n", (int)napi_Execve(SELF, again, 0));
    return 1;
}

static int flood(void) {
    int on = 1;
    if (ioctl(0, FIONBIO, &on) != 0) return 2;
    for (int i = 0; i < 20000; i++) napi_Printf("line %05d of the flood\n", i);
    return 0;
}

/* One row: the call's result, and errno EINVAL where it must fail (-1). */
static void row(const char* what, int64_t got, int64_t want) {
    int e = errno;
    check_u64(what, (uint64_t)got, (uint64_t)want);
    if (want == -1) check_u64(what, (uint64_t)e, EINVAL);
}

/* munmap, mprotect, mremap and a fixed mmap over memory that is norvane-run's
 * (EINVAL), then over the program's own or over nothing (done). */
static int unmap(void) {
    volatile char here = 0;
    uint64_t above = (((uint64_t)&here + 4095) & ~4095ULL) + (64 << 10); /* past the stack's top */
    NFILE* f = napi_OpenFile(SELF);
    char* mine = mmap(0, 1 << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    char* gift = napi_MapMemory(0, 1 << 16, 0);
    row("munmap above the stack", munmap((void*)above, 1 << 20), -1);
    row("mprotect above the stack", mprotect((void*)above, 4096, PROT_NONE), -1);
    row("mremap above the stack", (int64_t)mremap((void*)above, 4096, 8192, MREMAP_MAYMOVE), -1);
    row("fixed mmap above the stack",
        (int64_t)mmap((void*)above, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0), -1);
    row("munmap of an NFILE", munmap(f, 4096), -1);
    row("munmap across the stack's top", munmap((void*)(above - (2 << 20)), 4 << 20), -1);
    row("mprotect of its own mapping", mprotect(mine, 1 << 20, PROT_READ), 0);
    row("mremap of its own mapping", mremap(mine, 1 << 20, 2 << 20, MREMAP_MAYMOVE) == MAP_FAILED, 0);
    row("munmap of napi_MapMemory's", munmap(gift, 1 << 16), 0);
    row("munmap of nothing", munmap(gift, 1 << 16), 0);
    napi_Printf("unmap done\n");
    napi_Sleep(200); /* the output timer's signal lands on norvane-run's signal stack */
    napi_CloseFile(f);
    return check_done();
}

static int unknown(void) {
    static const uint64_t numbers[] = {5000, 8192, 9000, 100000, 0x7fffffffffffffffULL, ~0ULL};
    for (int round = 0; round < 3; round++)
        for (unsigned i = 0; i < sizeof numbers / sizeof numbers[0]; i++) enter_syscall(numbers[i], 0, 0, 0, 0, 0, 0);
    for (uint64_t k = 0; k < 300; k++) enter_syscall(0x100000 + k, 0, 0, 0, 0, 0, 0);
    for (uint64_t k = 0; k < 300; k++) enter_syscall(0x100000 + k, 0, 0, 0, 0, 0, 0);
    napi_Printf("unknown done\n");
    return 0;
}

/* The run's /tmp is one for all its processes and images. */
static int shared_tmp(void) {
    static char text[] = "shared\n";
    napi_CreateFile("/tmp/shared.txt");
    napi_WriteFile("/tmp/shared.txt", text, sizeof text - 1, 0);
    WSTR argv[] = {"img", "tmpread", 0};
    uint64_t pid = napi_RunArgs(SELF, argv);
    if (__nerr(pid) || !gone(pid)) return napi_Printf("start %d\n", (int)pid), 1;
    pid = napi_Fork();
    if (pid == 0) return napi_Printf("exec %d\n", (int)napi_Execve(SELF, argv, 0)), 1;
    if (__nerr(pid) || !gone(pid)) return napi_Printf("fork %d\n", (int)pid), 1;
    return 0;
}

static int tmp_read(void) {
    char got[64] = {0};
    uint64_t n = napi_ReadFile("/tmp/shared.txt", got, sizeof got - 1, 0);
    napi_Printf("read %d %s", (int)n, __nerr(n) ? "\n" : got);
    return 0;
}

int main(int argc, char** argv) {
    const char* m = argc > 1 ? argv[1] : "";
    if (!strcmp(m, "collect")) return collect();
    if (!strcmp(m, "memory")) return memory();
    if (!strcmp(m, "args")) return args();
    if (!strcmp(m, "read")) return read_lines();
    if (!strcmp(m, "write")) return write_file();
    if (!strcmp(m, "files")) return files(argv);
    if (!strcmp(m, "flood")) return flood();
    if (!strcmp(m, "unmap")) return unmap();
    if (!strcmp(m, "unknown")) return unknown();
    if (!strcmp(m, "tmp")) return shared_tmp();
    if (!strcmp(m, "tmpread")) return tmp_read();
    if (!strcmp(m, "hello")) return napi_Printf("hello\n"), 0;
    if (!strcmp(m, "quit")) return 0;
    return 9;
}
