// The call chain of a crash: elfutils' libdwfl unwinds the program's stack by
// the image's call frame information, from the registers of the crash, and
// names each frame by the symbol table and the line tables. The program's
// memory is read by checked copies; the image's bytes come from the file
// mapped at load. All of it runs in a child process made for the report
// (by clone alone, so it works from a signal handler): libdw
// allocates, and another thread of this process may have held the allocator's
// lock at the crash; an image's debugging information may be damaged or made
// to mislead. The parent waits a few seconds at most, then ends the child.
#include "core/callchain.h"

#include "core/guestmem.h"
#include "core/image.h"

#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint64_t KEEP_MAX = 256 << 20;  // larger image files are not kept
constexpr size_t FRAMES_MAX = 32;
constexpr int WAIT_MS = 5000;  // the most a report waits for its chain

char* g_file;  // the image file's bytes, private to this process
size_t g_file_size;
// The kit's runtime names its sources under /norvane-kit/src; they are in the
// src/ of the kit folder that holds this program (bin/..), or "" when unknown.
constexpr char KIT_PREFIX[] = "/norvane-kit/";
char g_kit[4096];

// What the child hands back: the frames found so far, and whether it finished.
struct Shared {
    std::atomic<uint32_t> count;
    std::atomic<bool> done;
    ChainFrame frames[FRAMES_MAX];
};

// ----- the child: libdwfl over the image in memory

Elf* g_elf;

int find_elf(Dwfl_Module*, void**, const char*, Dwarf_Addr, char**, Elf** elfp) {
    *elfp = g_elf;
    return -1;  // no descriptor: the ELF is given
}

int no_debuginfo(Dwfl_Module*, void**, const char*, Dwarf_Addr, const char*, const char*, GElf_Word, char**) {
    return -1;  // the image's own sections, or none
}

pid_t one_thread(Dwfl*, void* regs, void** thread_arg) {
    if (*thread_arg) return 0;
    *thread_arg = regs;
    return 1;
}

bool read_word(Dwfl*, Dwarf_Addr addr, Dwarf_Word* out, void*) {
    return guest_read(out, (const void*)addr, sizeof *out) == 0;
}

bool initial_registers(Dwfl_Thread* thread, void* arg) {
    const Dwarf_Word* regs = (const Dwarf_Word*)arg;
    if (!dwfl_thread_state_registers(thread, 0, CHAIN_REGS, regs)) return false;
    dwfl_thread_state_register_pc(thread, regs[CHAIN_PC]);
    return true;
}

struct Walk {
    Dwfl* dwfl;
    Shared* out;
};

// The frame's function (demangled) and source line; the pc of a caller's
// frame is its return address, so the call itself lies just before it.
void describe(Dwfl* dwfl, uint64_t pc, bool activation, ChainFrame* f) {
    f->pc = pc;
    f->function[0] = f->source[0] = 0;
    Dwarf_Addr at = activation ? pc : pc - 1;
    Dwfl_Module* mod = dwfl_addrmodule(dwfl, at);
    if (!mod) return;
    GElf_Off off;
    GElf_Sym sym;
    if (const char* name = dwfl_module_addrinfo(mod, at, &off, &sym, nullptr, nullptr, nullptr)) {
        int status = -1;
        char* plain = name[0] == '_' && name[1] == 'Z' ? abi::__cxa_demangle(name, nullptr, nullptr, &status) : nullptr;
        snprintf(f->function, sizeof f->function, "%s", status == 0 && plain ? plain : name);
        f->offset = off + (activation ? 0 : 1);  // a caller's return address, as a debugger shows it
        free(plain);
    }
    // The unit whose code holds the address, by each unit's own ranges:
    // clang writes no address table (.debug_aranges), which libdwfl's own
    // lookup needs.
    Dwarf_Addr bias;
    Dwarf* dw = dwfl_module_getdwarf(mod, &bias);
    Dwarf_CU* cu = nullptr;
    Dwarf_Die unit;
    bool found = false;
    while (dw && !found && dwarf_get_units(dw, cu, &cu, nullptr, nullptr, &unit, nullptr) == 0)
        found = dwarf_haspc(&unit, at - bias) == 1;
    Dwarf_Line* l = found ? dwarf_getsrc_die(&unit, at - bias) : nullptr;
    int line = 0;
    const char* file = l ? dwarf_linesrc(l, nullptr, nullptr) : nullptr;
    if (!file || dwarf_lineno(l, &line) != 0 || line <= 0) return;
    // A relative name (a line table's folder may be) is in the folder the
    // unit was compiled in. The kit's own sources are shown in its folder;
    // the program's relative to that folder, as they were named to the compiler.
    Dwarf_Attribute attr;
    const char* dir = dwarf_formstring(dwarf_attr(&unit, DW_AT_comp_dir, &attr));
    char full[1024];
    if (file[0] != '/' && dir) {
        snprintf(full, sizeof full, "%s/%s", dir, file);
        file = full;
    }
    if (g_kit[0] && !strncmp(file, KIT_PREFIX, sizeof KIT_PREFIX - 1)) {
        snprintf(f->source, sizeof f->source, "%s/%s:%d", g_kit, file + sizeof KIT_PREFIX - 1, line);
        return;
    }
    size_t n = dir ? strlen(dir) : 0;
    if (n && !strncmp(file, dir, n) && file[n] == '/') file += n + 1;
    snprintf(f->source, sizeof f->source, "%s:%d", file, line);
}

int on_frame(Dwfl_Frame* frame, void* arg) {
    Walk* w = (Walk*)arg;
    Dwarf_Addr pc;
    bool activation = false;
    uint32_t k = w->out->count.load(std::memory_order_relaxed);
    if (k == FRAMES_MAX || !dwfl_frame_pc(frame, &pc, &activation) || pc == 0) return DWARF_CB_ABORT;
    describe(w->dwfl, pc, activation, &w->out->frames[k]);
    w->out->count.store(k + 1, std::memory_order_release);
    return DWARF_CB_OK;
}

// A fault while reading: a checked copy fails, anything else ends the child.
void child_fault(int, siginfo_t*, void*) {
    if (t_guest_recover) siglongjmp(*t_guest_recover, 1);
    _exit(2);
}

[[noreturn]] void child(pid_t parent, const uint64_t regs[CHAIN_REGS], Shared* out) {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; sig++)
        if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &sa, nullptr);
    sa.sa_sigaction = child_fault;
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    for (int sig : {SIGSEGV, SIGBUS}) sigaction(sig, &sa, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Never outlives the report: ends with its parent, and on its own after a while.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    alarm(WAIT_MS / 1000 + 5);

    Dwarf_Word r[CHAIN_REGS];
    memcpy(r, regs, sizeof r);
    elf_version(EV_CURRENT);
    g_elf = elf_memory(g_file, g_file_size);
    static const Dwfl_Callbacks callbacks = {find_elf, no_debuginfo, dwfl_offline_section_address, nullptr};
    static const Dwfl_Thread_Callbacks threads = {one_thread, nullptr, read_word, initial_registers, nullptr, nullptr};
    Dwfl* dwfl = g_elf ? dwfl_begin(&callbacks) : nullptr;
    if (dwfl) {
        dwfl_report_begin(dwfl);
        bool ok = dwfl_report_module(dwfl, "image", g_image.lo, g_image.hi) != nullptr;
        ok = dwfl_report_end(dwfl, nullptr, nullptr) == 0 && ok;
        if (ok && dwfl_attach_state(dwfl, g_elf, 1, &threads, r)) {
            Walk w = {dwfl, out};
            dwfl_getthread_frames(dwfl, 1, on_frame, &w);
        }
    }
    out->done.store(true, std::memory_order_release);
    _exit(0);
}

}  // namespace

void keep_image_file(int fd, uint64_t size) {
    if (g_file) munmap(g_file, g_file_size);
    g_file = nullptr;
    if (size == 0 || size > KEEP_MAX) return;
    // Writable and private: libelf may write to what it reads, and only the
    // report's child ever does.
    void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    if (m == MAP_FAILED) return;
    g_file = (char*)m;
    g_file_size = size;
    ssize_t n = readlink("/proc/self/exe", g_kit, sizeof g_kit - 1);
    g_kit[n > 0 ? n : 0] = 0;
    for (int up = 0; up < 2; up++) {  // <kit>/bin/norvane-run: <kit>
        char* slash = strrchr(g_kit, '/');
        if (!slash || slash == g_kit) {
            g_kit[0] = 0;
            break;
        }
        *slash = 0;
    }
}

size_t call_chain(const uint64_t regs[CHAIN_REGS], ChainFrame* out, size_t max) {
    if (!g_file || max == 0) return 0;
    void* m = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return 0;
    Shared* shared = (Shared*)m;  // zeroed: no frames, not done
    // A fork without the C library's fork handlers (none runs in a signal
    // handler), untraced: a debugger that follows forks (norvane-gdb follows
    // the console start's) stays with the program.
    pid_t parent = getpid();
    pid_t pid = (pid_t)syscall(SYS_clone, CLONE_UNTRACED | SIGCHLD, 0, 0, 0, 0);
    if (pid == 0) child(parent, regs, shared);
    size_t n = 0;
    if (pid > 0) {
        struct timespec tick = {0, 10 * 1000 * 1000};
        for (int waited = 0; !shared->done.load(std::memory_order_acquire) && waited < WAIT_MS; waited += 10)
            nanosleep(&tick, nullptr);
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, __WALL) < 0 && errno == EINTR) {
        }
        // What it found, also when it did not finish (a damaged record further up the stack).
        n = shared->count.load(std::memory_order_acquire);
        if (n > max) n = max;
        memcpy(out, shared->frames, n * sizeof *out);
    }
    munmap(m, sizeof(Shared));
    return n;
}
