// Loads a kit-built ELF image into this process at its link addresses: the
// file's pages are mapped where they can be (shared with the page cache until
// written), the rest copied in. The symbol table is read once and searched
// when a name or an address is asked for.
#include "core/image.h"
#include "core/callchain.h"
#include "host/message.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Programs live between 64 KiB and 1 TiB, clear of norvane-run's own code
// and data (linked at 1.75 GiB, its heap just after; norvane-run-window and
// its libraries are placed far above by Linux).
constexpr uint64_t USER_LO = 0x10000;
constexpr uint64_t USER_HI = 0x10000000000;
constexpr uint64_t PAGE = 4096;
// The most a symbol table and its names may take together: a kit-built
// image's take a few MiB at most, and they are read whole before any cap on
// memory holds. A larger claim is a damaged image, refused at once.
constexpr uint64_t SYMBOLS_MAX = 64 << 20;

uint64_t page_down(uint64_t a) { return a & ~(PAGE - 1); }
uint64_t page_up(uint64_t a) { return (a + PAGE - 1) & ~(PAGE - 1); }

// The symbol table and its names as in the file; the names end in a zero
// added after the last byte, so every in-range name offset is a string.
struct Symbols {
    std::unique_ptr<Elf64_Sym[]> sym;
    size_t count = 0;
    std::unique_ptr<char[]> str;
    size_t str_size = 0;

    const char* name(const Elf64_Sym& s) const {
        return s.st_name < str_size && s.st_shndx != SHN_UNDEF && str[s.st_name] ? &str[s.st_name] : nullptr;
    }
};
Symbols g_syms;
// The readable executable segments, [start, end) each (code mapped execute-only
// cannot be read).
std::vector<std::pair<uint64_t, uint64_t>> g_code;

bool fail(const char* path, const char* what) {
    say("%s: %s", path, what);
    return false;
}

// Reads exactly n bytes at off; false on a short file or an error.
bool read_at(int fd, void* to, size_t n, uint64_t off) {
    for (size_t got = 0; got < n;) {
        ssize_t r = pread(fd, (char*)to + got, n - got, (off_t)(off + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += (size_t)r;
    }
    return true;
}

bool in_file(uint64_t off, uint64_t size, uint64_t file_size) { return off <= file_size && size <= file_size - off; }

// A damaged or missing table leaves the image without symbols (it still runs
// from its ELF entry); one larger than SYMBOLS_MAX is refused (false).
bool read_symbols(const char* path, int fd, const Elf64_Ehdr& eh, uint64_t file_size) {
    if (eh.e_shoff == 0 || eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0) return true;
    if (!in_file(eh.e_shoff, (uint64_t)eh.e_shnum * sizeof(Elf64_Shdr), file_size)) return true;
    std::vector<Elf64_Shdr> sh(eh.e_shnum);
    if (!read_at(fd, sh.data(), sh.size() * sizeof(Elf64_Shdr), eh.e_shoff)) return true;
    for (const Elf64_Shdr& s : sh) {
        if (s.sh_type != SHT_SYMTAB || s.sh_link >= sh.size()) continue;
        const Elf64_Shdr& strs = sh[s.sh_link];
        if (!in_file(s.sh_offset, s.sh_size, file_size) || !in_file(strs.sh_offset, strs.sh_size, file_size)) continue;
        if (s.sh_size > SYMBOLS_MAX || strs.sh_size > SYMBOLS_MAX - s.sh_size) {
            char msg[160];
            snprintf(msg, sizeof msg, "damaged: its symbol table claims %llu bytes with its names (at most %llu MiB)",
                     (unsigned long long)s.sh_size + strs.sh_size, (unsigned long long)(SYMBOLS_MAX >> 20));
            return fail(path, msg);
        }
        size_t n = s.sh_size / sizeof(Elf64_Sym);
        std::unique_ptr<Elf64_Sym[]> sym(new Elf64_Sym[n]);
        std::unique_ptr<char[]> str(new char[strs.sh_size + 1]);
        if (!read_at(fd, sym.get(), n * sizeof(Elf64_Sym), s.sh_offset) ||
            !read_at(fd, str.get(), strs.sh_size, strs.sh_offset))
            continue;
        str[strs.sh_size] = 0;
        g_syms = {std::move(sym), n, std::move(str), strs.sh_size};
        return true;
    }
    return true;
}

int prot_of(const Elf64_Phdr& p) {
    return ((p.p_flags & PF_R) ? PROT_READ : 0) | ((p.p_flags & PF_W) ? PROT_WRITE : 0) |
           ((p.p_flags & PF_X) ? PROT_EXEC : 0);
}

// The loadable segments with bytes in memory, by address.
std::vector<const Elf64_Phdr*> loadable(const std::vector<Elf64_Phdr>& ph) {
    std::vector<const Elf64_Phdr*> segs;
    for (const Elf64_Phdr& p : ph)
        if (p.p_type == PT_LOAD && p.p_memsz) segs.push_back(&p);
    std::sort(segs.begin(), segs.end(),
              [](const Elf64_Phdr* a, const Elf64_Phdr* b) { return a->p_vaddr < b->p_vaddr; });
    return segs;
}

uint64_t end_of(const Elf64_Phdr* p) { return p->p_vaddr + p->p_memsz; }

// The checks of the program headers: each segment inside the file and inside
// the program range.
bool check_segments(const char* path, const std::vector<Elf64_Phdr>& ph, uint64_t file_size) {
    int loads = 0;
    for (const Elf64_Phdr& p : ph) {
        // The program's thread register belongs to norvane-run: native
        // thread-local variables would read and write its thread block.
        if (p.p_type == PT_TLS)
            return fail(path,
                        "has thread-local variables (a PT_TLS segment), which Norvane images cannot use: "
                        "build with trelk-std-cc/trelk-std-c++ (emulated thread-locals) or remove them");
        if (p.p_type != PT_LOAD) continue;
        loads++;
        if (p.p_filesz > p.p_memsz) return fail(path, "segment larger in the file than in memory");
        if (!in_file(p.p_offset, p.p_filesz, file_size))
            return fail(path, "truncated: a segment runs past the end of the file");
        if (p.p_vaddr < USER_LO || p.p_memsz > USER_HI || p.p_vaddr > USER_HI - p.p_memsz)
            return fail(path, "a segment lies outside the program range (0x10000 to 0x10000000000)");
        if (p.p_vaddr < self_hi() && p.p_vaddr + p.p_memsz > self_lo()) {
            char msg[128];
            snprintf(msg, sizeof msg, "a segment lies over norvane-run's own code and data (0x%lx to 0x%lx)",
                     (unsigned long)self_lo(), (unsigned long)self_hi());
            return fail(path, msg);
        }
    }
    if (loads == 0) return fail(path, "no loadable segment");
    return true;
}

// Puts the checked segments in place. The pages of the segments form runs of
// touching pages (an image may leave a wide gap, e.g. a segment above 4 GiB);
// each run is first reserved as zeroed memory, which also refuses a place
// already in use. A segment's pages of file bytes that no other segment
// touches are then mapped from the file, when the offset lies on the same
// page boundary; its other bytes are read in, executable segments last so
// that their bytes win (the kit's images place the text over the header
// segment). Each page ends with the union of the permissions of the segments
// on it, one mprotect per stretch of equal permissions (none where that is
// readable and writable, as mapped); edit runs just before.
bool map_segments(const char* path, int fd, const std::vector<const Elf64_Phdr*>& segs, void (*edit)()) {
    // A file on a mount without execution (the run's root folder, once
    // confined) gives no executable mapping: its code is read in instead.
    struct statvfs fs;
    bool no_exec = fstatvfs(fd, &fs) != 0 || (fs.f_flag & ST_NOEXEC);
    struct Run {
        uint64_t lo, hi;
        std::vector<uint8_t> prot, users;  // per page; users stops counting at 2
    };
    std::vector<Run> runs;
    for (const Elf64_Phdr* p : segs) {
        uint64_t lo = page_down(p->p_vaddr), hi = page_up(end_of(p));
        if (!runs.empty() && lo <= runs.back().hi) runs.back().hi = std::max(runs.back().hi, hi);
        else runs.push_back({lo, hi, {}, {}});
    }
    for (Run& r : runs) {
        void* m = mmap((void*)r.lo, r.hi - r.lo, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (m == MAP_FAILED || (uint64_t)m != r.lo) {
            if (m != MAP_FAILED) munmap(m, r.hi - r.lo);
            char msg[128];
            snprintf(msg, sizeof msg, "cannot map the program at 0x%lx-0x%lx", (unsigned long)r.lo,
                     (unsigned long)r.hi);
            return fail(path, msg);
        }
        r.prot.assign((r.hi - r.lo) / PAGE, 0);
        r.users.assign((r.hi - r.lo) / PAGE, 0);
    }
    // Segments are sorted by address and runs follow them: a moving index finds each one's run.
    std::vector<Run*> run_of;
    for (size_t i = 0, k = 0; i < segs.size(); i++) {
        while (segs[i]->p_vaddr >= runs[k].hi) k++;
        run_of.push_back(&runs[k]);
    }
    for (size_t i = 0; i < segs.size(); i++) {
        Run& r = *run_of[i];
        for (uint64_t a = page_down(segs[i]->p_vaddr); a < end_of(segs[i]); a += PAGE) {
            size_t k = (a - r.lo) / PAGE;
            r.prot[k] |= prot_of(*segs[i]);
            r.users[k] = std::min(r.users[k] + 1, 2);
        }
    }
    for (int pass = 0; pass < 2; pass++) {
        for (size_t i = 0; i < segs.size(); i++) {
            const Elf64_Phdr* p = segs[i];
            if (((p->p_flags & PF_X) != 0) != (pass == 1)) continue;
            Run& r = *run_of[i];
            uint64_t start = p->p_vaddr, file_end = p->p_vaddr + p->p_filesz;
            // [a, b): the pages mapped from the file, from its first page that
            // no other segment touches while they start below the file's end.
            uint64_t a = file_end, b = file_end;
            if (p->p_offset % PAGE == start % PAGE && !(no_exec && (p->p_flags & PF_X))) {
                a = page_down(start);
                while (a < file_end && r.users[(a - r.lo) / PAGE] > 1) a += PAGE;
                b = a;
                while (b < file_end && r.users[(b - r.lo) / PAGE] == 1) b += PAGE;
                if (a == b) a = b = file_end;
            }
            if (a < b) {
                uint64_t off = p->p_offset + a - start;  // wraps back below p_offset when a < start
                if (mmap((void*)a, b - a, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, (off_t)off) ==
                    MAP_FAILED)
                    return fail(path, "cannot map the program's file");
                // Past the file's bytes the segment's memory starts zeroed.
                if (b > file_end && p->p_memsz > p->p_filesz) memset((void*)file_end, 0, b - file_end);
            }
            // The file bytes before and after [a, b) are read in.
            uint64_t head_end = std::min(std::max(a, start), file_end);
            if (head_end > start && !read_at(fd, (void*)start, head_end - start, p->p_offset))
                return fail(path, "cannot read the whole file");
            uint64_t tail = std::max(b, start);
            if (tail < file_end && !read_at(fd, (void*)tail, file_end - tail, p->p_offset + (tail - start)))
                return fail(path, "cannot read the whole file");
        }
    }
    if (edit) edit();
    for (const Run& r : runs) {
        for (size_t k = 0; k < r.prot.size();) {
            size_t n = 1;
            while (k + n < r.prot.size() && r.prot[k + n] == r.prot[k]) n++;
            // Pages are mapped readable and writable: those stay as they are.
            if (r.prot[k] != (PROT_READ | PROT_WRITE) && mprotect((void*)(r.lo + k * PAGE), n * PAGE, r.prot[k]) != 0)
                return fail(path, "cannot set the permissions of the program's pages");
            k += n;
        }
    }
    return true;
}

// The notes of the image's PT_NOTE segments: true when one has this name and
// type (the name without its terminator).
bool has_note(int fd, const std::vector<Elf64_Phdr>& ph, uint64_t file_size, const char* name, uint32_t type) {
    size_t name_size = strlen(name) + 1;
    for (const Elf64_Phdr& p : ph) {
        if (p.p_type != PT_NOTE || !in_file(p.p_offset, p.p_filesz, file_size) || p.p_filesz > 65536) continue;
        std::vector<char> notes(p.p_filesz);
        if (!read_at(fd, notes.data(), notes.size(), p.p_offset)) continue;
        for (size_t at = 0; at + sizeof(Elf64_Nhdr) <= notes.size();) {
            Elf64_Nhdr nh;
            memcpy(&nh, &notes[at], sizeof nh);
            size_t body = at + sizeof nh, desc = body + ((nh.n_namesz + 3) & ~3u);
            size_t next = desc + ((nh.n_descsz + 3) & ~3u);
            if (next > notes.size() || next <= at) break;
            if (nh.n_type == type && nh.n_namesz == name_size && !memcmp(&notes[body], name, name_size)) return true;
            at = next;
        }
    }
    return false;
}

// A Linux program given in place of a Norvane image: what it is, for the
// message. An image of the kit is marked by its start object with a note
// "Norvane" (kept when stripped); images of older kits have napi_start or
// napi_window_start.
bool kit_image(int fd, const std::vector<Elf64_Phdr>& ph, uint64_t size) {
    return has_note(fd, ph, size, "Norvane", 1) || image_lookup("napi_start") || image_lookup("napi_window_start");
}

bool not_for_norvane(const char* path, const char* kind) {
    say("%s: a Linux program (%s), not a Norvane image: norvane-run runs programs built with the kit. "
        "Build it from its sources with the kit: trelk-std-cc prog.c -o prog.elf (C) or trelk-std-c++ "
        "(C++), then norvane-run prog.elf",
        path, kind);
    return false;
}

}  // namespace

const char* image_symbol(uint64_t addr, uint64_t* off) {
    // The function with the highest address at or below addr; one with a size
    // must also cover addr.
    const Elf64_Sym* best = nullptr;
    for (size_t k = 0; k < g_syms.count; k++) {
        const Elf64_Sym& s = g_syms.sym[k];
        if (ELF64_ST_TYPE(s.st_info) != STT_FUNC || s.st_value > addr || !g_syms.name(s)) continue;
        if (!best || s.st_value > best->st_value) best = &s;
    }
    if (!best || (best->st_size != 0 && addr >= best->st_value + best->st_size)) return nullptr;
    *off = addr - best->st_value;
    return g_syms.name(*best);
}

bool image_calls(uint64_t fn) {
    if (!fn) return false;
    for (auto [lo, hi] : g_code) {
        if (hi - lo < 5) continue;
        const unsigned char* p = (const unsigned char*)lo;
        const unsigned char* last = p + (hi - lo - 5);  // the last place an instruction of 5 bytes starts
        for (int op : {0xe8, 0xe9})                     // call, jmp rel32: each opcode's places found by memchr
            for (const unsigned char* at = p; (at = (const unsigned char*)memchr(at, op, last - at + 1)); at++) {
                int32_t rel;
                memcpy(&rel, at + 1, 4);
                if (lo + (uint64_t)(at - p) + 5 + (int64_t)rel == fn) return true;
                if (at == last) break;
            }
    }
    return false;
}

uint64_t image_lookup(const char* name) {
    for (size_t k = 0; k < g_syms.count; k++) {
        const char* n = g_syms.name(g_syms.sym[k]);
        if (n && !strcmp(n, name)) return g_syms.sym[k].st_value;
    }
    return 0;
}

bool load_image(const char* path, LoadedImage* out, void (*edit)()) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        say("%s: cannot open: %s", path, strerror(errno));
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(path, "not a regular file");
    uint64_t size = (uint64_t)st.st_size;
    Elf64_Ehdr eh;
    if (size < sizeof eh || !read_at(fd, &eh, sizeof eh, 0) || memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0)
        return fail(path, "not an ELF file");
    if (eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB)
        return fail(path, "not a 64-bit little-endian ELF file");
    if (eh.e_machine != EM_X86_64) return fail(path, "not built for x86-64");
    if (eh.e_type != ET_EXEC && eh.e_type != ET_DYN) return fail(path, "not an executable image (ELF type is not EXEC)");
    if (eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phnum == 0 ||
        !in_file(eh.e_phoff, (uint64_t)eh.e_phnum * sizeof(Elf64_Phdr), size))
        return fail(path, "truncated or damaged program headers");
    std::vector<Elf64_Phdr> ph(eh.e_phnum);
    if (!read_at(fd, ph.data(), ph.size() * sizeof(Elf64_Phdr), eh.e_phoff))
        return fail(path, "cannot read the whole file");
    for (const Elf64_Phdr& p : ph)
        if (p.p_type == PT_INTERP) return not_for_norvane(path, "dynamically linked");
    if (!read_symbols(path, fd, eh, size)) return false;
    bool kit = kit_image(fd, ph, size);
    if (!kit && eh.e_type == ET_DYN) return not_for_norvane(path, "position-independent");
    if (eh.e_type != ET_EXEC) return fail(path, "not an executable image (ELF type is not EXEC)");
    if (!kit && (has_note(fd, ph, size, "GNU", NT_GNU_ABI_TAG) || image_lookup("__libc_start_main")))
        return not_for_norvane(path, "statically linked with the GNU C library");
    if (!check_segments(path, ph, size)) return false;
    if (!kit) return not_for_norvane(path, "statically linked, without the kit's start");

    uint64_t lo = UINT64_MAX, hi = 0;
    out->text_lo = UINT64_MAX;
    out->text_hi = 0;
    for (const Elf64_Phdr& p : ph) {
        if (p.p_type != PT_LOAD) continue;
        lo = std::min(lo, page_down(p.p_vaddr));
        hi = std::max(hi, page_up(p.p_vaddr + p.p_memsz));
        if (!(p.p_flags & PF_X)) continue;
        if (p.p_memsz && (p.p_flags & PF_R)) g_code.push_back({p.p_vaddr, p.p_vaddr + p.p_memsz});  // readable
        out->text_lo = std::min(out->text_lo, p.p_vaddr);
        out->text_hi = std::max(out->text_hi, p.p_vaddr + p.p_memsz);
    }
    if (out->text_hi == 0) out->text_lo = 0;
    out->path = path;
    out->lo = lo;
    out->hi = hi;
    out->gui = false;
    out->entry = image_lookup("napi_start");
    if (!out->entry) {
        out->entry = image_lookup("napi_window_start");
        out->gui = out->entry != 0;
    }
    if (!out->entry && eh.e_entry >= lo && eh.e_entry < hi) out->entry = eh.e_entry;
    if (!out->entry) return fail(path, "no entry: neither napi_start nor napi_window_start is defined");
    if (!map_segments(path, fd, loadable(ph), edit)) return false;
    keep_image_file(fd, size);  // for a crash report's call chain and lines
    return true;
}
