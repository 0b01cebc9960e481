/* The allocator with a second thread: a console program opens a window, and
 * its message processor (called by norvane-run on another thread) allocates
 * and frees while main does the same. Each side keeps its own blocks, each
 * block its own pattern, so a list shared without the lock shows as a block
 * handed out twice or changed under its owner. */
#include <liballoc/alloc.h>
#include <termcalls.h>
#include <wincalls.h>
#include "../common/check.h"

#define SLOTS 256
struct Side {
    unsigned char* block[SLOTS];
    size_t length[SLOTS];
    unsigned char tag[SLOTS];
    uint64_t seed;
    int broken;
};
static struct Side main_side = {{0}, {0}, {0}, 0x9E3779B97F4A7C15ULL, 0};
static struct Side processor_side = {{0}, {0}, {0}, 0xD1B54A32D192ED03ULL, 0};
static volatile int processor_done, closed;

static uint64_t next(struct Side* s) {
    s->seed ^= s->seed << 13;
    s->seed ^= s->seed >> 7;
    s->seed ^= s->seed << 17;
    return s->seed;
}

static int intact(struct Side* s, int i) {
    size_t k;
    for (k = 0; k < s->length[i]; k++)
        if (s->block[i][k] != (unsigned char)(s->tag[i] + k)) return 0;
    return 1;
}

static void churn(struct Side* s, int steps) {
    int step;
    for (step = 0; step < steps && !s->broken; step++) {
        int i = (int)(next(s) % SLOTS);
        if (s->block[i]) {
            if (!intact(s, i)) s->broken = 1;
            if (next(s) % 2) {
                free(s->block[i]);
                s->block[i] = 0;
                continue;
            }
            size_t n = next(s) % 64 == 0 ? 70000 : next(s) % 700;
            size_t keep = n < s->length[i] ? n : s->length[i];
            unsigned char* p = (unsigned char*)realloc(s->block[i], n ? n : 1);
            if (!p) {
                s->broken = 1;
                break;
            }
            s->block[i] = p;
            s->length[i] = keep;
            if (!intact(s, i)) s->broken = 1;
            s->length[i] = n ? n : 1;
        } else {
            s->length[i] = next(s) % 16 == 0 ? 5000 : next(s) % 300;
            s->block[i] = (unsigned char*)(next(s) % 2 ? malloc(s->length[i]) : calloc(1, s->length[i]));
            /* aligned for any object that fits: 16 bytes unless the size
             * rounds up to an odd multiple of 8 (8) or is 4 or less (4) */
            uint64_t mask = s->length[i] <= 4 ? 3 : ((s->length[i] + 7) & 8) ? 7 : 15;
            if (!s->block[i] || ((uint64_t)s->block[i] & mask)) {
                s->broken = 1;
                break;
            }
        }
        size_t k;
        s->tag[i] = (unsigned char)next(s);
        for (k = 0; k < s->length[i]; k++) s->block[i][k] = (unsigned char)(s->tag[i] + k);
    }
}

static void processor(UINT64 msg, UINT64 handle, UINT64 value) {
    if (msg == NAPI_MSG_CREATE || msg == NAPI_MSG_PAINT) churn(&processor_side, 20000);
    if (msg == NAPI_MSG_PAINT) processor_done = 1;
    if (msg == NAPI_MSG_CLOSE) closed = 1;
}

int main(void) {
    HDLE win;
    NWINDOW nw = {64, 64, "Allocator", 0};
    napi_CreateWindow(&win, &nw);
    SetMsgPrcor(win, processor);
    while (!processor_done) churn(&main_side, 2000);
    while (!closed) napi_Sleep(10);
    check_true("main's blocks intact", !main_side.broken);
    check_true("the processor's blocks intact", !processor_side.broken);
    return check_done();
}
