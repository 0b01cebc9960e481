// The dispatcher: one index by number over the family tables; scripted
// answers first, an unknown number reported once, then the service and its
// trace line.
#include "core/dispatch.h"
#include "host/message.h"

#include "core/answers.h"
#include "core/faults.h"
#include "core/guestmem.h"
#include "core/image.h"
#include "core/trace.h"
#include "host/input.h"

#include <ucontext.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint64_t MAX_NR = 8192;
// Per number, 1 + the service's place in g_services, or 0: one byte a number,
// so that the index is two pages (the numbers lie below 512, near 3800 and
// from 7380), which a run's start writes and faults in.
alignas(4096) uint8_t g_by_nr[MAX_NR];
const Service* g_services[255];
size_t g_service_count;
// Unknown numbers already reported (any thread may report one, once): one
// flag each below MAX_NR, and a table of the larger ones, which a program may
// pick anywhere in 64 bits. Once the table is full, one last line says that
// further numbers go unreported, so that no program can flood standard error.
std::atomic<bool> g_reported[MAX_NR];
constexpr size_t HIGH_SLOTS = 256;
std::atomic<uint64_t> g_high[HIGH_SLOTS];  // 0: free (0 is below MAX_NR, never stored)
std::atomic<bool> g_high_full;

// Whether nr is reported now: the first time it is seen, while there is room.
bool first_report(uint64_t nr) {
    if (nr < MAX_NR) return !g_reported[nr].exchange(true);
    size_t at = (size_t)((nr * 0x9e3779b97f4a7c15ULL) >> 56);  // one of 256 slots
    for (size_t i = 0; i < HIGH_SLOTS; i++) {
        std::atomic<uint64_t>& slot = g_high[(at + i) % HIGH_SLOTS];
        uint64_t seen = slot.load();
        if (seen == nr) return false;
        if (seen == 0 && slot.compare_exchange_strong(seen, nr)) return true;
        if (seen == nr) return false;  // another thread stored it just now
    }
    if (!g_high_full.exchange(true))
        say("more than %zu unknown system-call numbers from 8192 up; no longer reported", HIGH_SLOTS);
    return false;
}

// The call being serviced on this thread.
struct CurrentCall {
    int64_t nr = -1;
    const uint64_t* args = nullptr;
    uint64_t start_us = 0;
    const long long* regs = nullptr;
    uint64_t caller = 0;
};
thread_local CurrentCall t_current;

// The function that made a trapped call: the gate's caller when the call came
// through enter_syscall (its return address is on top of the stack).
uint64_t caller_pc(const greg_t* g) {
    uint64_t pc = (uint64_t)g[REG_RIP], off;
    const char* fn = image_symbol(pc, &off);
    uint64_t ret;
    if (fn && !strcmp(fn, "enter_syscall") && guest_read(&ret, (const void*)g[REG_RSP], sizeof ret) == 0) return ret;
    return pc;
}

}  // namespace

void build_index() {
    for (const ServiceFamily* f : {&console_family, &files_family, &process_family, &windows_family, &posix_family})
        for (size_t i = 0; i < f->count; i++) {
            if (!f->rows[i].fn || f->rows[i].nr >= MAX_NR) continue;
            if (g_service_count == sizeof g_services / sizeof g_services[0]) die("too many services for the index");
            g_services[g_service_count++] = &f->rows[i];
            g_by_nr[f->rows[i].nr] = (uint8_t)g_service_count;
        }
}

const Service* find_service(uint64_t nr) {
    unsigned k = nr < MAX_NR ? g_by_nr[nr] : 0;
    return k ? g_services[k - 1] : nullptr;
}

int64_t current_call() { return t_current.nr; }

const uint64_t* current_args() { return t_current.args; }

uint64_t current_call_start() { return t_current.start_us; }

const long long* current_regs() { return t_current.regs; }

uint64_t current_caller() { return t_current.caller; }

// Services call nr. The caller's address, needed only to report an unknown
// number, is `caller`, or is worked out from the trapped registers `g`.
int64_t dispatch(uint64_t nr, const uint64_t a[6], uint64_t caller, const long long* g) {
    const Service* s = find_service(nr);
    uint64_t start = trace_clock();
    int64_t r;
    if (scripted_answer(nr, &r)) {
        trace(nr, a, s, {true, r, true, start});
        return r;
    }
    if (!s) {
        if (first_report(nr)) {
            char w[160];
            say("unknown system call %lu (0x%lx) from %s; answered ENOSYS", (unsigned long)nr, (unsigned long)nr,
                code_place(g ? caller_pc(g) : caller, w, sizeof w));
        }
        trace(nr, a, s, {true, -ENOSYS, false, start});
        return -ENOSYS;
    }
    // Standard input read ahead for napi_Input goes back before any call that
    // might read it or hand it to another reader.
    if (g_input_ahead.load(std::memory_order_relaxed) && !input_untouched_by((int64_t)nr)) input_give_back();
    CurrentCall outer = t_current;  // a window message processor may call while another call runs
    t_current = {(int64_t)nr, a, start, g, caller};
    r = s->fn(a);
    t_current = outer;
    trace(nr, a, s, {true, r, false, start});
    return r;
}
