/* The program of the debugger test (tests/debug/gdb_test.py): main calls
 * square, which has a local and changes a global. With three arguments or
 * more it hands a system call a bad pointer (norvane-run's checked copy of it
 * faults and the call fails), with four it writes through a null pointer.
 * The test finds its lines by the words in the comments. */
#include <termcalls.h>

int counter = 7;

static int square(int x) {
    int result = x * x;
    counter += result; /* line: counter */
    return result;
}

int main(int argc, char** argv) {
    int total = square(argc + 2);
    napi_Printf((WSTR) "total %d\n", total);
    if (argc > 2) napi_Output((WSTR)0x10);
    if (argc > 3) *(volatile int*)0 = 1; /* line: fault */
    return total;
}
