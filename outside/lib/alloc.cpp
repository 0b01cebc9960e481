// The allocator. Small blocks (up to 4 KiB) have no header: they are carved
// from spans of one size class each, and the class is recorded once per page
// of a span in a table at the start of the region that holds the spans.
// A class's first spans are small and later ones grow, so that a class used
// for a few blocks holds little memory. Medium blocks (129 bytes to 4 KiB
// less one, mostly strings of varied length) would waste a part of a class
// step each and leave a partly used span in every class; they are cut one
// after the other from shared medium spans instead, rounded to 8 bytes,
// behind a 4-byte header that holds the block's size.
// Blocks above 4 KiB up to 64 KiB (strings being built, buffers) are runs of
// whole pages: a freed run joins the free runs beside it, and any
// later request of its size or less takes it, whatever size it had before,
// so that memory freed by one size is not held for that size alone.
// A region is one large private mapping (1 GiB of address space, no memory
// until touched); its pages are faulted in in bulk as spans are needed, and
// never given back. Freed small blocks wait on per-class lists for reuse. Large
// blocks are mapped one by one behind a 16-byte header; a freed one is kept
// for the next large request it fits (a few, up to LARGE_KEPT bytes in all),
// so that a buffer allocated and freed in a loop is mapped and faulted in
// once, and the oldest kept are unmapped to make room; beyond KEPT_RESIDENT
// bytes, the older kept blocks give their pages back and keep only their
// addresses. A block is aligned for any object that fits in it: spans and
// runs start on a page and a span holds blocks of one size, so a block of a
// multiple of 16 bytes is 16-byte aligned, one of 8, 24, 40... bytes 8-byte
// aligned and one of 4 bytes or less 4-byte aligned; medium blocks are placed
// to give the same alignment. No lock is taken until a second thread may run
// the program's code (__nrt_threads).
#include <liballoc/alloc.h>
#include <sysgate.h>

// The runtime objects come before the archive on the link line and pull this
// member in; weak definitions let a program's own allocator win all the same.
#define WEAK __attribute__((weak))

extern "C" int __nrt_threads;

namespace {

constexpr size_t PAGE = 4096;
constexpr size_t HEADER = 16;               // large blocks only
constexpr size_t LARGE = 64 * 1024;         // payloads above this are mapped directly
constexpr int SPAN_GROWTH = 2;              // spans of 2, then 4, then 8 blocks at least
constexpr size_t COMMIT = 64 * 1024;        // pages faulted in at a time
constexpr size_t LAZY = 1024 * 1024;        // a region's first spans fault page by page
constexpr size_t REGION = (size_t)1 << 30;  // one mapping for a region's table and spans
constexpr int MAX_REGIONS = 64;
constexpr uint64_t LARGE_MAGIC = 0x4e52414c4c4f434c;
constexpr int PROT_RW = 3;
constexpr int MAP_PRIVATE_ANON = 0x22, MAP_FIXED = 0x10, MAP_POPULATE = 0x8000;

struct LargeHeader {
    uint64_t size;  // bytes mapped
    uint64_t magic;
};
static_assert(sizeof(LargeHeader) == HEADER, "header keeps payloads 16-byte aligned");

// Free blocks of one class are listed in stacks of address chunks, so that
// freeing a block never touches the block itself (a cache miss on every
// string of a tree that is being freed). A chunk is a block of CHUNK_CLASS.
constexpr size_t STACK_ITEMS = 510;
struct Stack {
    Stack* below;  // the chunk under this one, or null
    size_t count;  // items in use (kept up to date while the chunk is not on top)
    void* items[STACK_ITEMS];
};
static_assert(sizeof(Stack) == 4096, "a stack chunk is one 4 KiB block");

// One reservation: the class table (one byte per page: class + 1, or 0 for a
// page that holds no span), then the spans from heap up to top; pages below
// committed are mapped.
struct Region {
    char* base;
    size_t size;
    uint8_t* table;
    char* heap;
    char* top;
    char* committed;
};
static_assert(sizeof(Region) == 48, "region record");

// Classes: 4 bytes, multiples of 8 up to 256 bytes, of 16 up to 1 KiB, then
// sixteen steps per doubling up to 64 KiB.
constexpr int STEP8 = 1 + 32, FINE = STEP8 + 48, NCLASSES = FINE + 16 * 6;
constexpr int MEDIUM = 254;  // the table's mark (MEDIUM + 1) for a page of a medium span
// Marks of page runs: a run's first page holds RUN_FIRST + its pages - 1, the
// others RUN_REST; every page of a free run holds RUN_FREE.
constexpr int RUN_PAGES_MAX = 16;
constexpr uint8_t RUN_FIRST = 200, RUN_REST = RUN_FIRST + RUN_PAGES_MAX, RUN_FREE = RUN_REST + 1;
static_assert(NCLASSES < RUN_FIRST && RUN_FREE < MEDIUM, "the page table holds class + 1 in a byte");

constexpr size_t size_of_class(int c) {
    if (c == 0) return 4;
    if (c < STEP8) return (size_t)c * 8;
    if (c < FINE) return 256 + (size_t)(c - STEP8 + 1) * 16;
    int shift = 10 + (c - FINE) / 16, step = (c - FINE) % 16;
    return ((size_t)1 << shift) + (size_t)(step + 1) * ((size_t)1 << (shift - 4));
}

struct Sizes {
    uint32_t of[NCLASSES];
    constexpr Sizes() : of() {
        for (int c = 0; c < NCLASSES; c++) of[c] = (uint32_t)size_of_class(c);
    }
};
constexpr Sizes sizes;
static_assert(size_of_class(FINE - 1) == 1024 && size_of_class(NCLASSES - 1) == LARGE, "class ends");

Stack* stacks[NCLASSES];
char* span_pos[NCLASSES];  // the class's current span: next unused block
char* span_end[NCLASSES];
uint8_t spans_made[NCLASSES];  // up to SPAN_GROWTH: how far the class's spans have grown
Region regions[MAX_REGIONS];
int nregions;
// The newest region's base, for free's fast path: a block lies in that region
// when its distance from here is below REGION. Before the first region, an
// address that no block can have.
uintptr_t newest_base = ~(uintptr_t)0 - REGION;
volatile int lock_word;

void lock() {
    while (__atomic_exchange_n(&lock_word, 1, __ATOMIC_ACQUIRE))
        while (__atomic_load_n(&lock_word, __ATOMIC_RELAXED)) __builtin_ia32_pause();
}
void unlock() { __atomic_store_n(&lock_word, 0, __ATOMIC_RELEASE); }

// Holds the lock for its scope once a second thread may exist.
struct Guard {
    bool on;
    Guard() : on(__atomic_load_n(&__nrt_threads, __ATOMIC_RELAXED) != 0) {
        if (on) lock();
    }
    ~Guard() {
        if (on) unlock();
    }
};

constexpr int class_of(size_t n) {
    if (n <= 4) return 0;
    if (n <= 256) return (int)((n + 7) >> 3);
    if (n <= 1024) return STEP8 + (int)((n - 257) >> 4);
    int shift = 63 - __builtin_clzl(n - 1);  // 2^shift < n <= 2^(shift+1)
    int step = (int)(((n - 1) >> (shift - 4)) & 15);
    return FINE + (shift - 10) * 16 + step;
}

inline size_t class_size(int c) { return sizes.of[c]; }

size_t page_round(size_t n) { return (n + PAGE - 1) & ~(PAGE - 1); }

void* map(void* at, size_t n, int prot, int flags) {
    uint64_t r = __nsys(SYS_MMAP, at, n, prot, flags, (uint64_t)-1);
    return __nerr(r) ? nullptr : (void*)r;
}

// A new region: one private mapping (its pages cost nothing until touched),
// the class table in its first pages.
Region* new_region() {
    if (nregions == MAX_REGIONS) return nullptr;
    char* base = (char*)map(nullptr, REGION, PROT_RW, MAP_PRIVATE_ANON);
    if (!base) return nullptr;
    Region* r = &regions[nregions++];
    r->base = base;
    r->size = REGION;
    r->table = (uint8_t*)base;
    r->heap = r->top = base + page_round(REGION / PAGE);
    r->committed = r->heap + LAZY;
    newest_base = (uintptr_t)base;
    return r;
}

// Faults the region's pages in up to at least need, in one mapping over them
// with MAP_POPULATE (one kernel entry instead of a fault a page). Pages below
// committed are either faulted in already or the region's first MiB, which
// is left to fault page by page so that a program that allocates little pays
// for little.
bool commit(Region* r, char* need) {
    size_t n = page_round((size_t)(need - r->committed));
    if (n < COMMIT) n = COMMIT;
    if (n > (size_t)(r->base + r->size - r->committed)) n = (size_t)(r->base + r->size - r->committed);
    if (!map(r->committed, n, PROT_RW, MAP_PRIVATE_ANON | MAP_FIXED | MAP_POPULATE)) return false;
    r->committed += n;
    return true;
}

// The span of least bytes to spare after its last whole block, for their
// share of the span, among the page multiples from least up to twice that.
size_t fitting_span(size_t size, size_t least) {
    size_t best = least, best_spare = least % size;
    for (size_t span = least + PAGE; span <= 2 * least && best_spare; span += PAGE) {
        size_t spare = span % size;
        if (spare * best < best_spare * span) best = span, best_spare = spare;
    }
    return best;
}

// A fresh span for class c (zero-filled: its pages were never handed out).
// The first span of a class holds at least 2 blocks, the next 4, every later
// one 8 (and at least a page); the size is then made a little larger where
// that leaves less room unused after the last block. Small spans keep the
// memory held by the unused end of each class's current span small.
// span bytes (a page multiple) from the newest region, or from a new one,
// faulted in, their pages marked with mark; null when out of memory.
char* take_span(size_t span, uint8_t mark) {
    Region* r = nregions ? &regions[nregions - 1] : new_region();
    if (!r) return nullptr;
    if ((size_t)(r->base + r->size - r->top) < span) {
        r = new_region();
        if (!r || (size_t)(r->base + r->size - r->top) < span) return nullptr;
    }
    if (r->top + span > r->committed && !commit(r, r->top + span)) return nullptr;
    char* s = r->top;
    r->top += span;
    size_t first = (size_t)(s - r->base) / PAGE;
    for (size_t i = 0; i < span / PAGE; i++) r->table[first + i] = mark;
    return s;
}

bool new_span(int c) {
    size_t size = class_size(c);
    int g = spans_made[c];
    size_t least = page_round(size * ((size_t)8 >> (SPAN_GROWTH - g)));
    size_t span = fitting_span(size, least);
    char* s = take_span(span, (uint8_t)(c + 1));
    if (!s) return false;
    span_pos[c] = s;
    span_end[c] = s + span / size * size;
    if (g < SPAN_GROWTH) spans_made[c] = (uint8_t)(g + 1);
    return true;
}

// The class of a small block, or -1 when p lies in no region (a large block).
int small_class(void* p) {
    for (int i = nregions - 1; i >= 0; i--) {
        Region* r = &regions[i];
        if ((uintptr_t)p - (uintptr_t)r->heap < (uintptr_t)(r->top - r->heap))
            return (int)r->table[((uintptr_t)p - (uintptr_t)r->base) / PAGE] - 1;
    }
    return -1;
}

Region* region_of(void* p) {
    for (int i = nregions - 1; i >= 0; i--) {
        Region* r = &regions[i];
        if ((uintptr_t)p - (uintptr_t)r->heap < (uintptr_t)(r->top - r->heap)) return r;
    }
    return nullptr;
}

// A never used block of class c from its current span, or null.
void* carve(int c) {
    size_t size = class_size(c);
    if ((size_t)(span_end[c] - span_pos[c]) < size && !new_span(c)) return nullptr;
    void* p = span_pos[c];
    span_pos[c] += size;
    return p;
}

constexpr int CHUNK_CLASS = class_of(sizeof(Stack));
static_assert(size_of_class(CHUNK_CLASS) == sizeof(Stack), "a stack chunk fills its block");

// The top chunk of each class as three pointers (next free slot, first and
// past the last slot), so that the common push and pop are one load of each
// and one store; a chunk's count is written back only when it is buried.
struct Top {
    void** top;
    void** limit;
    void** base;
    void** pad;
};
static_assert(sizeof(Top) == 32, "two classes' tops share a cache line");
alignas(64) Top tops[NCLASSES];

void surface(int c, Stack* s) {
    stacks[c] = s;
    tops[c].base = s ? s->items : nullptr;
    tops[c].top = s ? s->items + s->count : nullptr;
    tops[c].limit = s ? s->items + STACK_ITEMS : nullptr;
}

void push_slow(int c, void* p);

inline void push(int c, void* p) {
    void** t = tops[c].top;
    if (__builtin_expect(t != tops[c].limit, 1)) {
        *t = p;
        tops[c].top = t + 1;
        return;
    }
    push_slow(c, p);
}

// The last freed block of class c, or null. A top chunk that runs empty is
// freed in turn (a chunk of CHUNK_CLASS is itself that class's next block).
// The block under it is fetched: a freed block is seldom still in the cache,
// and the caller writes and soon reads the one it gets.
void* pop(int c) {
    void** t = tops[c].top;
    if (__builtin_expect(t != tops[c].base, 1)) {
        tops[c].top = t - 1;
        if (t - 1 != tops[c].base) __builtin_prefetch(t[-2], 1);
        return t[-1];
    }
    Stack* s = stacks[c];
    if (!s) return nullptr;
    surface(c, s->below);  // chunks below the top are full
    if (c == CHUNK_CLASS) return s;
    push(CHUNK_CLASS, s);
    return stacks[c] ? pop(c) : nullptr;
}

// The top chunk is full (or missing): a new chunk goes on top; a freed block
// of CHUNK_CLASS becomes that chunk itself. Without memory for a chunk the
// block stays unlisted (lost, never corrupted).
__attribute__((noinline)) void push_slow(int c, void* p) {
    Stack* s = stacks[c];
    Stack* n;
    if (c == CHUNK_CLASS) {
        n = (Stack*)p;
        p = nullptr;
    } else {
        n = (Stack*)pop(CHUNK_CLASS);
        if (!n) n = (Stack*)carve(CHUNK_CLASS);
        if (!n) return;
    }
    if (s) s->count = STACK_ITEMS;
    n->below = s;
    n->count = 0;
    surface(c, n);
    if (p) push(c, p);
}

// A block of class c; *fresh tells whether it was never handed out before.
void* alloc_small(int c, bool* fresh) {
    Guard g;
    void* p = pop(c);
    *fresh = !p;
    return p ? p : carve(c);
}

// Medium blocks. A block is its 4-byte header (the block's size, header
// included, a multiple of 8) and the payload right after it, on an 8-byte
// boundary, or on a 16-byte one where the request rounded to 8 is a multiple
// of 16 (8 bytes are skipped before the header when needed). Free blocks wait
// on lists by size and payload alignment, linked through their first word; a
// request takes a listed block of its size or up to a sixteenth larger, else
// the next bytes of the current medium span.
constexpr size_t MED_LO = 129, MED_HI = 4095;  // the requests served here
constexpr size_t MED_MIN = (MED_LO + 4 + 7) & ~(size_t)7;
constexpr size_t MED_MAX = ((MED_HI + 4 + 7) & ~(size_t)7) + 8;  // a span's tail may hold a padded size
constexpr int MED_LISTS = (int)(MED_MAX / 8) + 1;
constexpr int MED_WORDS = (MED_LISTS + 63) / 64;
constexpr size_t MED_SPAN = 64 * 1024;  // after spans of 8, 16 and 32 KiB

void* med_list[2][MED_LISTS];  // [payload 16-byte aligned][size / 8]
uint64_t med_listed[2][MED_WORDS];
char* med_pos;  // the next block's header (4 past an 8-byte boundary)
char* med_end;
uint8_t med_spans;

inline bool is_medium(size_t n) { return n - MED_LO <= MED_HI - MED_LO; }
inline uint32_t& med_header(void* p) { return *(uint32_t*)((char*)p - 4); }
// A request whose size rounded to 8 is a multiple of 16 gets a 16-byte aligned payload.
inline bool wants16(size_t n) { return ((n + 7) & 8) == 0; }
// Bytes skipped before the next header so that its payload is so aligned.
inline size_t med_pad(bool a16) { return a16 && ((uintptr_t)(med_pos + 4) & 15) ? 8 : 0; }

void med_push(void* p, uint32_t size) {
    int a = ((uintptr_t)p & 15) == 0, i = (int)(size / 8);
    *(void**)p = med_list[a][i];
    med_list[a][i] = p;
    med_listed[a][i / 64] |= (uint64_t)1 << (i % 64);
}

// The first list of alignment a, from index i up to last, that holds a block.
int med_listed_from(int a, int i, int last) {
    while (i <= last) {
        uint64_t w = med_listed[a][i / 64] >> (i % 64);
        if (w) {
            i += __builtin_ctzll(w);
            return i <= last ? i : -1;
        }
        i = (i / 64 + 1) * 64;
    }
    return -1;
}

// The list's next block is fetched for the next request of its size.
void* med_pop(int a, int i) {
    void* p = med_list[a][i];
    void* next = *(void**)p;
    med_list[a][i] = next;
    if (next) __builtin_prefetch(next);
    else med_listed[a][i / 64] &= ~((uint64_t)1 << (i % 64));
    return p;
}

// A block whose header does not hold a medium size is left alone (lost,
// never corrupted).
void list_medium(void* p) {
    uint32_t size = med_header(p);
    if (size % 8 || size < MED_MIN || size > MED_MAX || ((uintptr_t)p & 7)) return;
    med_push(p, size);
}

// Freed medium blocks are listed MED_DELAY frees later: a block's header is
// fetched when it is freed and read when it is listed, so that freeing many
// blocks (the strings of a tree) does not wait on each header in turn. A
// request lists the waiting blocks first.
constexpr unsigned MED_DELAY = 8;
void* med_waiting[MED_DELAY];
unsigned med_freed, med_listed_upto;

void list_waiting() {
    for (; med_listed_upto != med_freed; med_listed_upto++) list_medium(med_waiting[med_listed_upto % MED_DELAY]);
}

void free_medium(void* p) {
    __builtin_prefetch((char*)p - 4, 1);
    if (med_freed - med_listed_upto == MED_DELAY) list_medium(med_waiting[med_listed_upto++ % MED_DELAY]);
    med_waiting[med_freed++ % MED_DELAY] = p;
}

// A new medium span. One that follows the current span directly extends it;
// otherwise what is left of the current one is listed as a free block.
bool med_new_span(size_t need) {
    size_t span = MED_SPAN >> (med_spans < 3 ? 3 - med_spans : 0);
    if (span < page_round(need + 16)) span = page_round(need + 16);
    char* s = take_span(span, MEDIUM + 1);
    if (!s) return false;
    if (med_spans < 3) med_spans++;
    if (s == med_end) {
        med_end += span;
        return true;
    }
    size_t rest = (size_t)(med_end - med_pos) & ~(size_t)7;  // the span's last 4 bytes hold no block
    if (med_pos && rest >= MED_MIN) {
        med_header(med_pos + 4) = (uint32_t)rest;
        med_push(med_pos + 4, (uint32_t)rest);
    }
    med_pos = s + 4;
    med_end = s + span;
    return true;
}

void* alloc_medium(size_t n, bool* fresh) {
    Guard g;
    int a16 = wants16(n);
    size_t size = (n + 4 + 7) & ~(size_t)7;
    int i = (int)(size / 8), last = i + i / 16 < MED_LISTS - 1 ? i + i / 16 : MED_LISTS - 1;
    if (med_freed != med_listed_upto) list_waiting();
    for (int a = a16; a < 2; a++) {
        int k = med_listed_from(a, i, last);
        if (k >= 0) {
            *fresh = false;
            return med_pop(a, k);
        }
    }
    size_t pad = med_pad(a16);
    if ((size_t)(med_end - med_pos) < size + pad) {
        if (!med_new_span(size + 8)) return nullptr;
        pad = med_pad(a16);
    }
    char* p = med_pos + pad + 4;
    med_header(p) = (uint32_t)size;
    med_pos += pad + size;
    *fresh = true;
    return p;
}

// Page runs. A free run holds its record in its first bytes and a pointer to
// it in its last 8, so that the run after a freed one is found by the table
// and the run before it by that pointer; free runs of 1 to 15 pages wait on a
// list each, longer ones on the last list. A request takes the shortest
// listed run that holds it and lists what is left; without one, fresh pages.
constexpr size_t RUN_MIN = 4097;  // requests from here up to LARGE are runs
struct FreeRun {
    size_t pages;
    FreeRun* next;
    FreeRun* prev;
};
FreeRun* run_bins[RUN_PAGES_MAX + 1];  // [pages], the last for RUN_PAGES_MAX and more
uint32_t run_binned;                   // bit i: run_bins[i] holds a run

inline int run_bin(size_t pages) { return pages < RUN_PAGES_MAX ? (int)pages : RUN_PAGES_MAX; }
inline size_t page_index(Region* r, void* p) { return ((uintptr_t)p - (uintptr_t)r->base) / PAGE; }

void run_unlink(FreeRun* f) {
    int b = run_bin(f->pages);
    if (f->prev) f->prev->next = f->next;
    else run_bins[b] = f->next;
    if (f->next) f->next->prev = f->prev;
    if (!run_bins[b]) run_binned &= ~(1u << b);
}

// Lists pages at f as one free run and marks them so.
void run_list(Region* r, FreeRun* f, size_t pages) {
    int b = run_bin(pages);
    f->pages = pages;
    f->prev = nullptr;
    f->next = run_bins[b];
    if (f->next) f->next->prev = f;
    run_bins[b] = f;
    run_binned |= 1u << b;
    *(FreeRun**)((char*)f + pages * PAGE - 8) = f;
    __builtin_memset(r->table + page_index(r, f), RUN_FREE, pages);
}

void run_mark(Region* r, char* s, size_t pages) {
    size_t first = page_index(r, s);
    r->table[first] = (uint8_t)(RUN_FIRST + pages - 1);
    __builtin_memset(r->table + first + 1, RUN_REST, pages - 1);
}

// *fresh tells whether the run's pages were never handed out (zero).
void* alloc_run(size_t n, bool* fresh) {
    size_t pages = page_round(n) / PAGE;
    Guard g;
    FreeRun* f = nullptr;
    uint32_t bins = run_binned & ~((1u << pages) - 1);
    if (bins) {
        int b = __builtin_ctz(bins);
        if (b < RUN_PAGES_MAX) {
            f = run_bins[b];
        } else {
            for (FreeRun* k = run_bins[b]; k; k = k->next)
                if (k->pages >= pages && (!f || k->pages < f->pages)) f = k;
        }
    }
    if (f) {
        Region* r = region_of(f);
        run_unlink(f);
        if (f->pages > pages) run_list(r, (FreeRun*)((char*)f + pages * PAGE), f->pages - pages);
        run_mark(r, (char*)f, pages);
        *fresh = false;
        return f;
    }
    char* s = take_span(pages * PAGE, RUN_REST);
    if (!s) return nullptr;
    run_mark(&regions[nregions - 1], s, pages);
    *fresh = true;
    return s;
}

// Frees the run at p of the given pages, joined with the free runs on each side.
void free_run(Region* r, char* p, size_t pages) {
    char* next = p + pages * PAGE;
    if (next < r->top && r->table[page_index(r, next)] == RUN_FREE) {
        FreeRun* f = (FreeRun*)next;
        run_unlink(f);
        pages += f->pages;
    }
    if (p > r->heap && r->table[page_index(r, p) - 1] == RUN_FREE) {
        FreeRun* f = *(FreeRun**)(p - 8);
        run_unlink(f);
        pages += f->pages;
        p = (char*)f;
    }
    run_list(r, (FreeRun*)p, pages);
}

inline bool is_run(int c) { return c >= RUN_FIRST - 1 && c < RUN_REST - 1; }
inline size_t run_pages(int c) { return (size_t)(c - (RUN_FIRST - 1) + 1); }

// Freed large blocks kept for reuse, oldest first: at most KEPT_SLOTS of
// them and LARGE_KEPT bytes in all. A request takes the smallest that holds
// it, when that one is at most half as large again (a big block is not tied
// up by a small request); a block that grows takes any that holds it (it
// will likely grow on into the room).
// The newest kept block keeps its pages whatever its size; older ones keep
// theirs while all the kept pages stay within KEPT_RESIDENT bytes, and give
// them back otherwise: a fresh mapping over the whole block, so that it stays
// one mapping (mremap moves only one), header included; the record here
// keeps its size, and the header is written again when it is taken.
constexpr int KEPT_SLOTS = 16;
constexpr size_t LARGE_KEPT = 32 * 1024 * 1024;
constexpr size_t KEPT_RESIDENT = 1024 * 1024;
struct Kept {
    LargeHeader* block;
    size_t size;  // bytes mapped
    bool resident;
};
Kept kept[KEPT_SLOTS];
int nkept;
size_t kept_bytes, resident_bytes;

void drop_kept(int i) {
    kept_bytes -= kept[i].size;
    if (kept[i].resident) resident_bytes -= kept[i].size;
    for (; i + 1 < nkept; i++) kept[i] = kept[i + 1];
    nkept--;
}

// Gives back the pages of the oldest resident kept blocks but the newest
// until the rest fit in KEPT_RESIDENT (a block whose pages cannot be
// replaced stays resident).
void trim_kept() {
    for (int i = 0; i + 1 < nkept && resident_bytes > KEPT_RESIDENT; i++) {
        if (!kept[i].resident || !map(kept[i].block, kept[i].size, PROT_RW, MAP_PRIVATE_ANON | MAP_FIXED)) continue;
        kept[i].resident = false;
        resident_bytes -= kept[i].size;
    }
}

LargeHeader* take_kept(size_t total, bool growing) {
    Guard g;
    int best = -1;
    for (int i = 0; i < nkept; i++)
        if (kept[i].size >= total && (growing || kept[i].size - total <= total / 2) &&
            (best < 0 || kept[i].size < kept[best].size))
            best = i;
    if (best < 0) return nullptr;
    LargeHeader* h = kept[best].block;
    h->size = kept[best].size;
    h->magic = LARGE_MAGIC;
    drop_kept(best);
    return h;
}

// Keeps a freed large block, unmapping the oldest kept ones to make room;
// a block larger than all the room is unmapped at once.
void keep_large(LargeHeader* h) {
    Kept out[KEPT_SLOTS + 1];
    int nout = 0;
    {
        Guard g;
        if (h->size > LARGE_KEPT) {
            out[nout++] = Kept{h, h->size, true};
        } else {
            while (nkept && (nkept == KEPT_SLOTS || kept_bytes + h->size > LARGE_KEPT)) {
                out[nout++] = kept[0];
                drop_kept(0);
            }
            kept[nkept++] = Kept{h, h->size, true};
            kept_bytes += h->size;
            resident_bytes += h->size;
            trim_kept();
        }
    }
    for (int i = 0; i < nout; i++) __nsys(SYS_MUNMAP, out[i].block, out[i].size);
}

// *fresh tells whether the block was just mapped (its bytes are zero).
void* alloc_large(size_t n, bool* fresh) {
    if (n > ((size_t)1 << 46)) return nullptr;
    size_t total = page_round(n + HEADER);
    LargeHeader* h = take_kept(total, false);
    *fresh = !h;
    if (h) return h + 1;
    h = (LargeHeader*)map(nullptr, total, PROT_RW, MAP_PRIVATE_ANON);
    if (!h) return nullptr;
    h->size = total;
    h->magic = LARGE_MAGIC;
    return h + 1;
}

LargeHeader* header_of(void* p) { return (LargeHeader*)p - 1; }

typedef uint64_t __attribute__((may_alias)) word;

typedef uint32_t __attribute__((may_alias)) half;

// Both blocks are 4-byte aligned at least and n is a multiple of 4 (a block's
// usable size), or less than a block's where the bytes past n are spare.
void copy(void* dst, const void* src, size_t n) {
    word* d = (word*)dst;
    const word* s = (const word*)src;
    size_t i = 0;
    if (!((uintptr_t)dst & 7) && !((uintptr_t)src & 7))
        for (; i < n / 8; i++) d[i] = s[i];
    for (i *= 2; i < (n + 3) / 4; i++) ((half*)dst)[i] = ((const half*)src)[i];
}

void zero(void* p, size_t n) {
    word* w = (word*)p;
    size_t i = 0;
    if (!((uintptr_t)p & 7))
        for (; i < n / 8; i++) w[i] = 0;
    for (i *= 2; i < (n + 3) / 4; i++) ((half*)p)[i] = 0;
}

// The class of p under the lock's protection where needed (a region may be
// added by another thread meanwhile).
int class_locked(void* p) {
    Guard g;
    return small_class(p);
}

// free's common case in few instructions and no stack frame: one thread, a
// block of the newest region, room on its class's top chunk. The class table
// holds 0 for its own pages and for pages beyond the spans, so one range test
// on the region suffices. False leaves everything to free_slow.
inline bool free_fast(void* p) {
    if (__atomic_load_n(&__nrt_threads, __ATOMIC_RELAXED)) return false;
    uintptr_t base = newest_base, at = (uintptr_t)p - base;
    if (at >= REGION) return false;
    unsigned c = (unsigned)((const uint8_t*)base)[at / PAGE] - 1;
    if (c >= NCLASSES) return false;  // a medium block or no block
    Top* k = &tops[c];
    void** t = k->top;
    if (t == k->limit) return false;
    *t = p;
    k->top = t + 1;
    return true;
}

__attribute__((noinline)) void free_slow(void* p) {
    {
        Guard g;
        int c = small_class(p);
        if (c == MEDIUM) return free_medium(p);
        if (is_run(c)) {
            if (((uintptr_t)p & (PAGE - 1)) == 0) free_run(region_of(p), (char*)p, run_pages(c));
            return;
        }
        if (c >= 0) {
            if (c < NCLASSES) push(c, p);
            return;
        }
    }
    LargeHeader* h = header_of(p);
    if (h->magic == LARGE_MAGIC) keep_large(h);
}

}  // namespace

extern "C" WEAK void* malloc(size_t n) {
    bool fresh;
    if (n > LARGE) return alloc_large(n, &fresh);
    if (is_medium(n)) return alloc_medium(n, &fresh);
    if (n >= RUN_MIN) return alloc_run(n, &fresh);
    return alloc_small(class_of(n), &fresh);
}

extern "C" WEAK void free(void* p) {
    if (!p || free_fast(p)) return;
    free_slow(p);
}

extern "C" WEAK void* calloc(size_t count, size_t size) {
    size_t n;
    if (__builtin_mul_overflow(count, size, &n)) return nullptr;
    bool fresh;
    if (n > LARGE) {
        void* p = alloc_large(n, &fresh);  // fresh mappings are already zero
        if (p && !fresh) __builtin_memset(p, 0, n);
        return p;
    }
    if (is_medium(n)) {
        void* p = alloc_medium(n, &fresh);
        if (p && !fresh) zero(p, med_header(p) - 4);
        return p;
    }
    if (n >= RUN_MIN) {
        void* p = alloc_run(n, &fresh);
        if (p && !fresh) __builtin_memset(p, 0, n);
        return p;
    }
    int c = class_of(n);
    void* p = alloc_small(c, &fresh);
    if (p && !fresh) zero(p, class_size(c));
    return p;
}

// The bytes a block can hold: at least what was asked for.
extern "C" WEAK size_t malloc_usable_size(void* p) {
    if (!p) return 0;
    int c = class_locked(p);
    if (c == MEDIUM) return med_header(p) - 4;
    if (is_run(c)) return run_pages(c) * PAGE;
    if (c >= 0) return class_size(c);
    return header_of(p)->size - HEADER;
}

extern "C" WEAK void* realloc(void* p, size_t n) {
    if (!p) return malloc(n);
    if (n == 0) {
        free(p);
        return nullptr;
    }
    int c = class_locked(p);
    size_t have;
    if (c == MEDIUM) {
        have = med_header(p) - 4;
        bool placed = !wants16(n) || !((uintptr_t)p & 15);  // aligned as a new block of n would be
        if (n <= have && n + 16 > have && placed) return p;
    } else if (is_run(c)) {
        have = run_pages(c) * PAGE;
        if (n <= have && n >= RUN_MIN && n + PAGE > have) return p;
    } else if (c >= 0) {
        have = class_size(c);
        if (n <= have && (n > have / 2 || have <= 16)) return p;
    } else {
        LargeHeader* h = header_of(p);
        have = h->size - HEADER;
        if (n <= have) return p;
        if (n > LARGE) {
            // At least a quarter more each time: a buffer grown a little at
            // a time is moved seldom (pages not yet written cost nothing).
            size_t total = page_round(n + HEADER), ahead = page_round(h->size + h->size / 4);
            if (total < ahead) total = ahead;
            // A kept block that fits takes the bytes (no new mapping);
            // otherwise the kernel moves the pages.
            if (LargeHeader* k = take_kept(total, true)) {
                __builtin_memcpy(k + 1, p, have);
                keep_large(h);
                return k + 1;
            }
            uint64_t r = __nsys(SYS_MREMAP, h, h->size, total, 1 /* may move */);
            if (!__nerr(r)) {
                h = (LargeHeader*)r;
                h->size = total;
                return h + 1;
            }
            // The kernel could not move it: a new block and a copy below.
        }
    }
    // A block that grows gets an eighth more than asked for, so that growing
    // a little at a time copies seldom; growing past the small blocks, it
    // takes any kept large block that holds it.
    void* q = nullptr;
    if (n > have && n <= ((size_t)1 << 46)) {
        size_t more = (n + n / 8 + 15) & ~(size_t)15;  // a multiple of 16: aligned for any size
        LargeHeader* k = more > LARGE ? take_kept(page_round(more + HEADER), true) : nullptr;
        q = k ? (void*)(k + 1) : malloc(more);
    }
    if (!q && !(q = malloc(n))) return nullptr;
    if (have < n) __builtin_memcpy(q, p, have);
    else copy(q, p, n);
    free(p);
    return q;
}
