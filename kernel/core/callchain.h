// The call chain of a crash, for its report: each frame's function and, where
// the image carries line tables (built with -g), its source file and line.
// Read with elfutils' libdw from the image file's bytes, kept mapped from the
// load (the confined run opens no file later), in a short-lived child process:
// a damaged image's debugging information, or a lock another thread held when
// the program crashed, costs the report its extra lines, never the run.
#pragma once
#include <cstddef>
#include <cstdint>

// Keeps the image file's bytes mapped (private, read only when a report needs
// them); once, while its descriptor is open. Files above 256 MiB are left out.
void keep_image_file(int fd, uint64_t size);

// The registers of a frame in DWARF's x86-64 order: rax, rdx, rcx, rbx, rsi,
// rdi, rbp, rsp, r8 to r15, and the return address column (the pc).
enum { CHAIN_REGS = 17, CHAIN_RBP = 6, CHAIN_RSP = 7, CHAIN_PC = 16 };

struct ChainFrame {
    uint64_t pc;
    char function[128];  // demangled, or "" when no symbol covers the pc
    uint64_t offset;     // of the pc in the function
    char source[192];    // "file:line" (relative to the folder it was compiled in), or ""
};

// Up to max frames of the chain that starts with these registers (from a
// signal handler too: it only forks, waits and maps memory). Returns how many
// were found, 0 when the image file was not kept or the reading failed; gives
// up after a few seconds.
size_t call_chain(const uint64_t regs[CHAIN_REGS], ChainFrame* out, size_t max);
