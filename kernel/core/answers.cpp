// --answer NR=V1,V2,...: the next calls of NR get V1, V2, ... (the last
// repeats) instead of being serviced.
#include "core/answers.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace {

struct Script {
    std::vector<int64_t> values;
    size_t next = 0;
};
// Filled from the command line before the image runs; taken from by any
// thread that runs program code.
std::map<uint64_t, Script> g_scripts;
std::mutex g_scripts_mu;
std::atomic<bool> g_any{false};  // any script at all: most runs have none and skip the lock

}  // namespace

bool scripted_answer(uint64_t nr, int64_t* v) {
    if (!g_any.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> hold(g_scripts_mu);
    auto it = g_scripts.find(nr);
    if (it == g_scripts.end()) return false;
    Script& s = it->second;
    *v = s.values[std::min(s.next, s.values.size() - 1)];
    if (s.next < s.values.size()) s.next++;
    return true;
}

bool add_answers(const char* text) {
    char* end;
    errno = 0;  // numbers out of range are refused, not saturated
    unsigned long long nr = strtoull(text, &end, 0);
    if (end == text || *end != '=' || *text == '-' || errno == ERANGE) return false;
    Script s;
    const char* p = end + 1;
    for (;;) {
        // Negative values in decimal, or any 64-bit pattern (0x8000000000000002).
        long long v = *p == '-' ? strtoll(p, &end, 0) : (long long)strtoull(p, &end, 0);
        if (end == p || errno == ERANGE) return false;
        s.values.push_back(v);
        if (*end == 0) break;
        if (*end != ',') return false;
        p = end + 1;
    }
    std::lock_guard<std::mutex> hold(g_scripts_mu);
    g_scripts[nr] = s;
    g_any.store(true, std::memory_order_release);
    return true;
}
