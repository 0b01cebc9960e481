/* Ways a run ends, chosen by the first argument, for the lifetime tests:
 * output kept, no process left behind, the terminal restored. */
#include <sysgate.h>
#include <termcalls.h>
#include <nposix/sys/ioctl.h>
#include <nposix/sys/mman.h>
#include "../common/rawcall.h"

static int64_t out(const char* s) { return __nsys(SYS_OUTPUT, s); }

/* A line every 200 ms, forever. */
static int ticker(void) {
    for (int i = 0;; i++) {
        napi_Printf("tick %d\n", i);
        napi_Sleep(200);
    }
}

/* Children and grandchildren that wait a minute; main returns at once, or
 * waits with them. */
static int fork_tree(int depth, int wait) {
    for (int d = 0; d < depth; d++)
        if (napi_Fork() == 0) {
            napi_Fork();
            napi_Sleep(60000);
            return 0;
        }
    if (wait) napi_Sleep(60000);
    return 0;
}

/* Deep frames, each calling a service with a large frame of its own: the
 * stack runs out inside the service. */
#pragma clang diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) static int deep(int n) {
    volatile char pad[2048];
    pad[0] = (char)n;
    napi_OutputSerial("");
    return deep(n + 1) + pad[0];
}

int main(int argc, char** argv) {
    char c = argc > 1 ? argv[1][0] : 0;
    if (c == 't') return ticker();
    if (c == 'f' || c == 'F') return fork_tree(3, c == 'F');
    if (c == 'S') { /* a child prints a line and stops itself; main ends meanwhile */
        if (napi_Fork() == 0) {
            rawcall_fn sys = rawcall_setup();
            napi_Output("from the stopped child\n");
            sys(62 /* kill */, sys(39 /* getpid */, 0, 0, 0, 0, 0, 0), 19 /* SIGSTOP */, 0, 0, 0, 0);
            return 0;
        }
        napi_Sleep(300);
        napi_Output("main ends\n");
        return 0;
    }
    if (c == 'w') { /* writes until the output fails, then tells by its status */
        for (int i = 0; i < 100000; i++)
            if (out("a line of output that goes nowhere\n") < 0) return 7;
        return 0;
    }
    if (c == 'W') { /* writes on whatever happens */
        for (;;) napi_Output("a line of output that goes nowhere\n");
    }
    if (c == 'b' || c == 'B') { /* output, then busy without a call: only the flusher can show it */
        if (c == 'b') { /* shown before the sleep: the flusher has nothing waiting when "busy" comes */
            napi_Printf("%063d\n", 0);
            napi_Sleep(200);
        }
        for (int i = 0; c == 'B' && i < 2000; i++) napi_Printf("%063d\n", i); /* past one buffer */
        napi_Printf("busy\n");
        for (volatile unsigned long n = 0;; n++) {}
    }
    if (c == 'p') { /* output waiting, then waits of 300 ms: none is cut short */
        struct { int64_t sec, frac; } tv = {0, 300000};
        napi_Printf("waiting\n");
        int64_t p = __nsys(SYS_POLL, 0, 0, 300);
        napi_Printf("poll %d\n", (int)p);
        int64_t s = __nsys(SYS_SELECT, 0, 0, 0, 0, &tv);
        napi_Printf("select %d\n", (int)s);
        tv.frac = 300000000;
        napi_Printf("pselect %d\n", (int)__nsys(SYS_PSELECT6, 0, 0, 0, 0, &tv, 0));
        return 0;
    }
    if (c == 'n') { /* numbered lines as fast as they go, forever */
        for (int i = 0;; i++) napi_Printf("%07d\n", i);
    }
    if (c == 'h') { /* one line, status 0 */
        napi_Output("hello\n");
        return 0;
    }
    if (c == 'o') { /* console and message lines in the order of the calls */
        napi_Output("one\n");
        napi_SendAppMessage("title", "two");
        napi_Output("three\n");
        napi_OutputSerial("four\n");
        napi_Output("five\n");
        return 0;
    }
    if (c == 's') {
        napi_Output("before the overflow\n");
        return deep(0);
    }
    if (c == 'g') { /* waits for a key with the terminal in raw mode */
        napi_Output("waiting\n");
        napi_Getch();
        return 0;
    }
    if (c == 'i') { /* changes the terminal's settings and leaves them so */
        char tio[60];
        int on = 1;
        struct winsize ws = {12, 34, 0, 0};
        if (ioctl(0, TCGETS, tio) != 0) return 2;
        tio[12] = 0; /* c_lflag: no echo, no line editing */
        tio[13] = 0;
        if (ioctl(0, TCSETS, tio) != 0 || ioctl(0, FIONBIO, &on) != 0 || ioctl(0, TIOCSWINSZ, &ws) != 0) return 3;
        napi_Output("changed\n");
        return 0;
    }
    if (c == 'r') { /* a line, then the very next byte, then the next line */
        char a[1024], b[1024];
        int64_t na = __nsys(SYS_INPUT, a);
        char key = napi_Getch();
        int64_t nb = __nsys(SYS_INPUT, b);
        napi_Printf("%d [%s] %c %d [%s]\n", (int)na, a, key, (int)nb, b);
        return 0;
    }
    if (c == 'R' || c == 'C' || c == 'P') { /* a line, then: the end, a crash, or 4 bytes by readv(0) */
        char a[1024], b[5] = {0};
        __nsys(SYS_INPUT, a);
        napi_Printf("[%s]\n", a);
        if (c == 'C') *(volatile int*)0 = 1;
        if (c == 'P') {
            struct { void* base; uint64_t len; } iov = {b, 4};
            __nsys(SYS_READV, 0, &iov, 1);
            napi_Printf("read [%s]\n", b);
        }
        return 0;
    }
    if (c == 'm') { /* tries to unmap the pages around its arguments */
        uint64_t at = (uint64_t)argv & ~(uint64_t)4095;
        int r = munmap((void*)(at - 4096 * 4), 4096 * 8);
        napi_Printf("munmap %d\n", r);
        return 0;
    }
    return 9;
}
