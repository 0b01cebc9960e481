/* Calls from two threads at once: the window's processor (run on
 * norvane-run's input thread) and main make many calls that open, inspect and
 * close descriptors and draw, while the other does the same. Every call must
 * succeed; the counts are printed at the end. Driven by win_threads.txt. */
#include <fcntl.h>
#include <sys/stat.h>
#include <termcalls.h>
#include <unistd.h>
#include <wincalls.h>

enum { ROUNDS = 300 };

static HDLE win;
static volatile int closed;
static volatile int processor_failures, main_failures, moves;

/* One round of calls; the number of failed ones. */
static int round_of_calls(int x) {
    int failures = 0;
    int fd = open("/events.txt", O_RDONLY);
    struct stat st;
    UINT64 w = 0, h = 0;
    if (fd < 0) return 1;
    if (fstat(fd, &st) != 0 || st.st_size <= 0) failures++;
    napi_DrawPoint(win, (UINT64)x % 400, 10, toRGB(0, 0, 0));
    napi_GetWindowSize(win, &w, &h);
    if (w != 400 || h != 300) failures++;
    if (close(fd) != 0) failures++;
    return failures;
}

static void processor(UINT64 msg, UINT64 handle, UINT64 value) {
    int i;
    if (msg == NAPI_MSG_CLOSE) closed = 1;
    if (msg != NAPI_MSG_MOUSEMOVE) return;
    for (i = 0; i < ROUNDS; i++) processor_failures += round_of_calls(i);
    moves++;
}

int main(void) {
    NWINDOW nw = {400, 300, "Threads", 0};
    int i;
    napi_CreateWindow(&win, &nw);
    SetMsgPrcor(win, processor);
    while (!closed) {
        for (i = 0; i < ROUNDS / 10; i++) main_failures += round_of_calls(i);
        napi_Sleep(1);
    }
    napi_Printf("moves %d, failures: processor %d, main %d\n", moves, processor_failures, main_failures);
    return 0;
}
