// Loads a kit-built ELF image into this process at its link addresses and
// keeps its symbol table for fault reports and for finding the entry.
#include "core/image.h"
#include "host/file.h"
#include "host/message.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Programs live between 64 KiB and 1 TiB; norvane-run itself, its libraries
// and its heap are placed far above by Linux.
constexpr uint64_t USER_LO = 0x10000;
constexpr uint64_t USER_HI = 0x10000000000;
constexpr uint64_t PAGE = 4096;

struct Symbol {
    uint64_t addr, size;
    std::string name;
};
std::vector<Symbol> g_symbols;  // functions, sorted by address
std::vector<Symbol> g_all;      // every named symbol, for lookups

bool fail(const char* path, const char* what) {
    say("%s: %s", path, what);
    return false;
}

bool read_image(const char* path, std::string& data) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        say("%s: cannot open: %s", path, strerror(errno));
        return false;
    }
    int r = read_whole(fd, &data, SIZE_MAX);
    close(fd);
    if (r == -EINVAL) return fail(path, "not a regular file");
    if (r != 0) return fail(path, "cannot read the whole file");
    return true;
}

void read_symbols(const std::string& d, const Elf64_Ehdr* eh) {
    if (eh->e_shoff == 0 || eh->e_shentsize != sizeof(Elf64_Shdr)) return;
    if (eh->e_shoff > d.size() || (d.size() - eh->e_shoff) / sizeof(Elf64_Shdr) < eh->e_shnum) return;
    const Elf64_Shdr* sh = (const Elf64_Shdr*)(d.data() + eh->e_shoff);
    for (int i = 0; i < eh->e_shnum; i++) {
        if (sh[i].sh_type != SHT_SYMTAB || sh[i].sh_link >= eh->e_shnum) continue;
        const Elf64_Shdr& strs = sh[sh[i].sh_link];
        if (sh[i].sh_offset > d.size() || sh[i].sh_size > d.size() - sh[i].sh_offset) continue;
        if (strs.sh_offset > d.size() || strs.sh_size > d.size() - strs.sh_offset) continue;
        const Elf64_Sym* syms = (const Elf64_Sym*)(d.data() + sh[i].sh_offset);
        size_t n = sh[i].sh_size / sizeof(Elf64_Sym);
        const char* str = (const char*)d.data() + strs.sh_offset;
        for (size_t k = 0; k < n; k++) {
            if (syms[k].st_name >= strs.sh_size || syms[k].st_shndx == SHN_UNDEF) continue;
            const char* name = str + syms[k].st_name;
            if (!memchr(name, 0, strs.sh_size - syms[k].st_name) || !*name) continue;
            Symbol s{syms[k].st_value, syms[k].st_size, name};
            if (ELF64_ST_TYPE(syms[k].st_info) == STT_FUNC) g_symbols.push_back(s);
            g_all.push_back(s);
        }
    }
    std::sort(g_symbols.begin(), g_symbols.end(), [](const Symbol& a, const Symbol& b) { return a.addr < b.addr; });
}

}  // namespace

const char* image_symbol(uint64_t addr, uint64_t* off) {
    auto it = std::upper_bound(g_symbols.begin(), g_symbols.end(), addr,
                               [](uint64_t a, const Symbol& s) { return a < s.addr; });
    if (it == g_symbols.begin()) return nullptr;
    --it;
    if (addr >= it->addr + std::max<uint64_t>(it->size, 1) && it->size != 0) return nullptr;
    *off = addr - it->addr;
    return it->name.c_str();
}

uint64_t image_lookup(const char* name) {
    for (const Symbol& s : g_all)
        if (s.name == name) return s.addr;
    return 0;
}

bool load_image(const char* path, LoadedImage* out) {
    std::string d;
    if (!read_image(path, d)) return false;
    if (d.size() < sizeof(Elf64_Ehdr) || memcmp(d.data(), ELFMAG, SELFMAG) != 0) return fail(path, "not an ELF file");
    const Elf64_Ehdr* eh = (const Elf64_Ehdr*)d.data();
    if (eh->e_ident[EI_CLASS] != ELFCLASS64 || eh->e_ident[EI_DATA] != ELFDATA2LSB)
        return fail(path, "not a 64-bit little-endian ELF file");
    if (eh->e_machine != EM_X86_64) return fail(path, "not built for x86-64");
    if (eh->e_type != ET_EXEC) return fail(path, "not an executable image (ELF type is not EXEC)");
    if (eh->e_phentsize != sizeof(Elf64_Phdr) || eh->e_phnum == 0 || eh->e_phoff > d.size() ||
        (d.size() - eh->e_phoff) / sizeof(Elf64_Phdr) < eh->e_phnum)
        return fail(path, "truncated or damaged program headers");

    const Elf64_Phdr* ph = (const Elf64_Phdr*)(d.data() + eh->e_phoff);
    uint64_t lo = UINT64_MAX, hi = 0;
    int loads = 0;
    for (int i = 0; i < eh->e_phnum; i++) {
        // The program's thread register belongs to norvane-run: native
        // thread-local variables would read and write its thread block.
        if (ph[i].p_type == PT_TLS)
            return fail(path,
                        "has thread-local variables (a PT_TLS segment), which Norvane images cannot use: "
                        "build with trelk-std-cc/trelk-std-c++ (emulated thread-locals) or remove them");
        if (ph[i].p_type != PT_LOAD) continue;
        loads++;
        if (ph[i].p_filesz > ph[i].p_memsz) return fail(path, "segment larger in the file than in memory");
        if (ph[i].p_offset > d.size() || ph[i].p_filesz > d.size() - ph[i].p_offset)
            return fail(path, "truncated: a segment runs past the end of the file");
        if (ph[i].p_vaddr < USER_LO || ph[i].p_memsz > USER_HI || ph[i].p_vaddr > USER_HI - ph[i].p_memsz)
            return fail(path, "a segment lies outside the program range (0x10000 to 0x10000000000)");
        lo = std::min(lo, ph[i].p_vaddr & ~(PAGE - 1));
        hi = std::max(hi, (ph[i].p_vaddr + ph[i].p_memsz + PAGE - 1) & ~(PAGE - 1));
    }
    if (loads == 0) return fail(path, "no loadable segment");

    // The pages of the segments, in runs of touching pages (an image may leave
    // a wide gap between segments, e.g. one placed above 4 GiB): each run is
    // one writable mapping, the segments are copied in, then each page gets
    // the union of the permissions of the segments on it (lld lets the
    // read-only header segment share pages with the text), one mprotect per
    // stretch of equal permissions.
    struct Run {
        uint64_t lo, hi;
        std::vector<int> prot;
    };
    std::vector<Run> runs;
    for (int i = 0; i < eh->e_phnum; i++) {
        if (ph[i].p_type != PT_LOAD || ph[i].p_memsz == 0) continue;
        runs.push_back({ph[i].p_vaddr & ~(PAGE - 1), (ph[i].p_vaddr + ph[i].p_memsz + PAGE - 1) & ~(PAGE - 1), {}});
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.lo < b.lo; });
    std::vector<Run> merged;
    for (Run& r : runs) {
        if (!merged.empty() && r.lo <= merged.back().hi) merged.back().hi = std::max(merged.back().hi, r.hi);
        else merged.push_back(r);
    }
    for (Run& r : merged) {
        void* m = mmap((void*)r.lo, r.hi - r.lo, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (m == MAP_FAILED || (uint64_t)m != r.lo) {
            char msg[128];
            snprintf(msg, sizeof msg, "cannot map the program at 0x%lx-0x%lx", (unsigned long)r.lo,
                     (unsigned long)r.hi);
            return fail(path, msg);
        }
        r.prot.assign((r.hi - r.lo) / PAGE, 0);
    }
    for (int pass = 0; pass < 2; pass++) {  // executable segments last: their bytes win
        for (int i = 0; i < eh->e_phnum; i++) {
            if (ph[i].p_type != PT_LOAD || ph[i].p_memsz == 0 || ((ph[i].p_flags & PF_X) != 0) != (pass == 1)) continue;
            memcpy((void*)ph[i].p_vaddr, d.data() + ph[i].p_offset, ph[i].p_filesz);
            int p = ((ph[i].p_flags & PF_R) ? PROT_READ : 0) | ((ph[i].p_flags & PF_W) ? PROT_WRITE : 0) |
                    ((ph[i].p_flags & PF_X) ? PROT_EXEC : 0);
            for (Run& r : merged) {
                if (ph[i].p_vaddr < r.lo || ph[i].p_vaddr >= r.hi) continue;
                uint64_t first = (ph[i].p_vaddr & ~(PAGE - 1)) - r.lo, end = ph[i].p_vaddr + ph[i].p_memsz - r.lo;
                for (uint64_t o = first; o < end; o += PAGE) r.prot[o / PAGE] |= p;
            }
        }
    }
    for (const Run& r : merged) {
        for (size_t k = 0; k < r.prot.size();) {
            size_t n = 1;
            while (k + n < r.prot.size() && r.prot[k + n] == r.prot[k]) n++;
            mprotect((void*)(r.lo + k * PAGE), n * PAGE, r.prot[k]);
            k += n;
        }
    }

    out->text_lo = UINT64_MAX;
    out->text_hi = 0;
    for (int i = 0; i < eh->e_phnum; i++) {
        if (ph[i].p_type != PT_LOAD || !(ph[i].p_flags & PF_X)) continue;
        out->text_lo = std::min(out->text_lo, ph[i].p_vaddr);
        out->text_hi = std::max(out->text_hi, ph[i].p_vaddr + ph[i].p_memsz);
    }
    if (out->text_hi == 0) out->text_lo = 0;
    read_symbols(d, eh);
    out->path = path;
    out->lo = lo;
    out->hi = hi;
    out->gui = false;
    out->entry = image_lookup("napi_start");
    if (!out->entry) {
        out->entry = image_lookup("napi_window_start");
        out->gui = out->entry != 0;
    }
    if (!out->entry && eh->e_entry >= lo && eh->e_entry < hi) out->entry = eh->e_entry;
    if (!out->entry) return fail(path, "no entry: neither napi_start nor napi_window_start is defined");
    return true;
}
