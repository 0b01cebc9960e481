// The program's own mappings (see guestmap.h): a set of page ranges under a
// lock (a window's message processor may call from another thread). A range
// that is not all the program's is looked up in /proc/self/maps, so that a
// place where nothing is mapped stays the program's to use.
#include "core/guestmap.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr uint64_t PAGE = 4096;

std::map<uint64_t, uint64_t> g_ranges;  // start -> end, not overlapping
std::mutex g_lock;

// The page range of [addr, addr + len), false if it wraps around.
bool pages(uint64_t addr, uint64_t len, uint64_t* lo, uint64_t* hi) {
    *lo = addr & ~(PAGE - 1);
    if (__builtin_add_overflow(addr, len, hi) || *hi > ~(PAGE - 1)) return false;
    *hi = (*hi + PAGE - 1) & ~(PAGE - 1);
    return true;
}

// With the lock held: cuts [lo, hi) out of the set.
void cut(uint64_t lo, uint64_t hi) {
    auto it = g_ranges.upper_bound(lo);
    if (it != g_ranges.begin()) --it;
    while (it != g_ranges.end() && it->first < hi) {
        uint64_t a = it->first, b = it->second;
        if (b <= lo) {
            ++it;
            continue;
        }
        it = g_ranges.erase(it);
        if (a < lo) g_ranges[a] = lo;
        if (b > hi) g_ranges[hi] = b;
    }
}

// Whether any mapping of the process overlaps one of the gaps.
bool mapped(const std::vector<std::pair<uint64_t, uint64_t>>& gaps) {
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;  // cannot tell: refused
    char buf[4096];
    size_t have = 0;
    bool found = false, done = false;
    while (!found && !done) {
        ssize_t k = read(fd, buf + have, sizeof buf - 1 - have);
        if (k <= 0) done = true;
        else have += (size_t)k;
        buf[have] = 0;
        char* line = buf;
        for (char* nl; !found && (nl = (char*)memchr(line, '\n', have - (size_t)(line - buf)));) {
            char* end;
            uint64_t a = strtoull(line, &end, 16), b = *end == '-' ? strtoull(end + 1, nullptr, 16) : 0;
            for (auto [lo, hi] : gaps)
                if (a < hi && b > lo) found = true;
            line = nl + 1;
        }
        have -= (size_t)(line - buf);
        memmove(buf, line, have);
        if (have == sizeof buf - 1) have = 0;  // no line is this long
    }
    close(fd);
    return found;
}

}  // namespace

bool guest_map_add(uint64_t addr, uint64_t len) {
    uint64_t lo, hi;
    if (!len || !pages(addr, len, &lo, &hi)) return true;
    std::lock_guard<std::mutex> hold(g_lock);
    try {
        cut(lo, hi);
        g_ranges[lo] = hi;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void guest_map_remove(uint64_t addr, uint64_t len) {
    uint64_t lo, hi;
    if (!len || !pages(addr, len, &lo, &hi)) return;
    std::lock_guard<std::mutex> hold(g_lock);
    cut(lo, hi);
}

bool guest_map_may_change(uint64_t addr, uint64_t len) {
    uint64_t lo, hi;
    if (!pages(addr, len, &lo, &hi)) return false;
    std::vector<std::pair<uint64_t, uint64_t>> gaps;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        uint64_t at = lo;
        auto it = g_ranges.upper_bound(lo);
        if (it != g_ranges.begin()) --it;
        for (; it != g_ranges.end() && it->first < hi && at < hi; ++it) {
            if (it->second <= at) continue;
            if (it->first > at) gaps.push_back({at, it->first});
            at = it->second;
        }
        if (at < hi) gaps.push_back({at, hi});
    }
    return gaps.empty() || !mapped(gaps);
}
