// The allocator: size classes for small blocks carved from 1 MiB chunks and
// kept on free lists for reuse; large blocks mapped and unmapped one by one.
// Every block is 16-byte aligned and preceded by a 16-byte header.
#include <liballoc/alloc.h>
#include <sysgate.h>

// The runtime objects come before the archive on the link line and pull this
// member in; weak definitions let a program's own allocator win all the same.
#define WEAK __attribute__((weak))

namespace {

constexpr size_t HEADER = 16;
constexpr size_t CHUNK = 1 << 20;
constexpr size_t LARGE = 64 * 1024;  // payloads above this are mapped directly
constexpr uint64_t SMALL_MAGIC = 0x4e52414c4c4f4353;  // tags a small block's header
constexpr uint64_t LARGE_MAGIC = 0x4e52414c4c4f434c;
constexpr int PROT_RW = 3, MAP_PRIVATE_ANON = 0x22;

struct Header {
    uint64_t size;   // small: the class's payload size; large: bytes mapped
    uint64_t magic;
};
static_assert(sizeof(Header) == HEADER, "header keeps payloads 16-byte aligned");

struct FreeBlock {
    FreeBlock* next;
};

// Classes: multiples of 16 up to 256, then four steps per doubling up to 64 KiB.
constexpr int NCLASSES = 16 + 4 * 8;
FreeBlock* free_lists[NCLASSES];
char* chunk_pos;
char* chunk_end;
volatile int lock_word;  // window message processors may run beside main

void lock() {
    while (__atomic_exchange_n(&lock_word, 1, __ATOMIC_ACQUIRE))
        while (__atomic_load_n(&lock_word, __ATOMIC_RELAXED)) __builtin_ia32_pause();
}
void unlock() { __atomic_store_n(&lock_word, 0, __ATOMIC_RELEASE); }

int class_of(size_t n) {
    if (n <= 256) return n == 0 ? 0 : (int)((n - 1) >> 4);
    int shift = 63 - __builtin_clzl(n - 1);  // 2^shift < n <= 2^(shift+1)
    int step = (int)(((n - 1) >> (shift - 2)) & 3);
    return 16 + (shift - 8) * 4 + step;
}

size_t class_size(int c) {
    if (c < 16) return (size_t)(c + 1) << 4;
    int shift = 8 + (c - 16) / 4, step = (c - 16) % 4;
    return ((size_t)1 << shift) + (size_t)(step + 1) * ((size_t)1 << (shift - 2));
}

void* map(size_t n) {
    uint64_t r = __nsys(SYS_MMAP, 0, n, PROT_RW, MAP_PRIVATE_ANON, (uint64_t)-1);
    return __nerr(r) ? nullptr : (void*)r;
}

size_t page_round(size_t n) { return (n + 4095) & ~(size_t)4095; }

void* alloc_small(size_t n) {
    int c = class_of(n);
    size_t size = class_size(c);
    lock();
    FreeBlock* b = free_lists[c];
    if (b) {
        free_lists[c] = b->next;
        unlock();
        return b;
    }
    if ((size_t)(chunk_end - chunk_pos) < HEADER + size) {
        char* chunk = (char*)map(CHUNK);
        if (!chunk) {
            unlock();
            return nullptr;
        }
        chunk_pos = chunk;
        chunk_end = chunk + CHUNK;
    }
    Header* h = (Header*)chunk_pos;
    chunk_pos += HEADER + size;
    unlock();
    h->size = size;
    h->magic = SMALL_MAGIC;
    return h + 1;
}

void* alloc_large(size_t n) {
    if (n > ((size_t)1 << 46)) return nullptr;
    size_t total = page_round(n + HEADER);
    Header* h = (Header*)map(total);
    if (!h) return nullptr;
    h->size = total;
    h->magic = LARGE_MAGIC;
    return h + 1;
}

Header* header_of(void* p) { return (Header*)p - 1; }

size_t usable(Header* h) { return h->magic == LARGE_MAGIC ? h->size - HEADER : h->size; }

void copy(void* dst, const void* src, size_t n) {
    uint64_t* d = (uint64_t*)dst;
    const uint64_t* s = (const uint64_t*)src;
    for (size_t i = 0; i < n / 8; i++) d[i] = s[i];  // both 16-byte aligned; sizes are multiples of 16
}

}  // namespace

extern "C" WEAK void* malloc(size_t n) { return n <= LARGE ? alloc_small(n) : alloc_large(n); }

extern "C" WEAK void free(void* p) {
    if (!p) return;
    Header* h = header_of(p);
    if (h->magic == LARGE_MAGIC) {
        __nsys(SYS_MUNMAP, h, h->size);
        return;
    }
    int c = class_of(h->size);
    FreeBlock* b = (FreeBlock*)p;
    lock();
    b->next = free_lists[c];
    free_lists[c] = b;
    unlock();
}

extern "C" WEAK void* calloc(size_t count, size_t size) {
    size_t n;
    if (__builtin_mul_overflow(count, size, &n)) return nullptr;
    void* p = malloc(n);
    if (!p) return nullptr;
    Header* h = header_of(p);
    if (h->magic == SMALL_MAGIC) {  // fresh mappings are already zero; reused blocks are not
        uint64_t* w = (uint64_t*)p;
        for (size_t i = 0; i < h->size / 8; i++) w[i] = 0;
    }
    return p;
}

extern "C" WEAK void* realloc(void* p, size_t n) {
    if (!p) return malloc(n);
    if (n == 0) {
        free(p);
        return nullptr;
    }
    Header* h = header_of(p);
    size_t have = usable(h);
    if (n <= have && (h->magic == LARGE_MAGIC || n > have / 2 || have <= 16)) return p;
    if (h->magic == LARGE_MAGIC && n > LARGE) {  // let the kernel move the pages
        size_t total = page_round(n + HEADER);
        uint64_t r = __nsys(SYS_MREMAP, h, h->size, total, 1 /* may move */);
        if (__nerr(r)) return nullptr;
        h = (Header*)r;
        h->size = total;
        return h + 1;
    }
    void* q = malloc(n);
    if (!q) return nullptr;
    copy(q, p, (have < n ? have : ((n + 15) & ~(size_t)15)));
    free(p);
    return q;
}
