// The fast gate: the kit's enter_syscall, when its bytes are the known ones,
// is patched into a jump to a stub that calls the dispatcher directly.
#include "core/gate.h"

#include "core/dispatch.h"
#include "core/image.h"

#include <cstring>

// The fast gate: the image's enter_syscall is patched to jump here, so the
// gate's calls reach the dispatcher as ordinary calls, without a trap. The
// stub realigns the stack and passes the sixth argument and the caller's
// return address on as the seventh and eighth arguments.
extern "C" uint64_t nrv_fast_gate(uint64_t nr, uint64_t a1, uint64_t a2, uint64_t a3, uint64_t a4, uint64_t a5,
                                  uint64_t a6, uint64_t caller) {
    uint64_t a[6] = {a1, a2, a3, a4, a5, a6};
    return (uint64_t)dispatch(nr, a, caller);
}

extern "C" void nrv_fast_entry();
__asm__(
    ".text\n"
    ".globl nrv_fast_entry\n"
    "nrv_fast_entry:\n"
    "  push %rbp\n"
    "  mov %rsp, %rbp\n"
    "  and $-16, %rsp\n"
    "  sub $16, %rsp\n"
    "  mov 16(%rbp), %rax\n"  // the sixth argument, passed on the stack
    "  mov %rax, (%rsp)\n"
    "  mov 8(%rbp), %rax\n"  // the caller's return address
    "  mov %rax, 8(%rsp)\n"
    "  call nrv_fast_gate\n"
    "  leave\n"
    "  ret\n");

namespace {

// The kit's gate, byte for byte: only this exact code is patched; any other
// enter_syscall keeps trapping.
const unsigned char GATE_CODE[] = {
    0x48, 0x89, 0xf8,              // mov %rdi, %rax
    0x48, 0x89, 0xf7,              // mov %rsi, %rdi
    0x48, 0x89, 0xd6,              // mov %rdx, %rsi
    0x48, 0x89, 0xca,              // mov %rcx, %rdx
    0x4d, 0x89, 0xc2,              // mov %r8, %r10
    0x4d, 0x89, 0xc8,              // mov %r9, %r8
    0x4c, 0x8b, 0x4c, 0x24, 0x08,  // mov 8(%rsp), %r9
    0x0f, 0x05,                    // syscall
    0xc3,                          // ret
};

bool g_patched;

}  // namespace

bool gate_patched() { return g_patched; }

void patch_gate() {
    uint64_t at = image_lookup("enter_syscall");
    if (!at || at < g_image.text_lo || at + sizeof GATE_CODE > g_image.text_hi) return;
    if (memcmp((const void*)at, GATE_CODE, sizeof GATE_CODE) != 0) return;
    unsigned char stub[12] = {0x48, 0xb8};  // movabs $nrv_fast_entry, %rax; jmp *%rax
    uint64_t target = (uint64_t)&nrv_fast_entry;
    memcpy(stub + 2, &target, 8);
    stub[10] = 0xff;
    stub[11] = 0xe0;
    memcpy((void*)at, stub, sizeof stub);
    g_patched = true;
}
