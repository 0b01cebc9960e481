// Fault reports: a crash of the program becomes one line (and one for each
// caller, when the image's call frames can be read) and exit 128 + signal; a
// fault in a checked copy of the program's memory returns to the copy.
#pragma once
#include <cstddef>
#include <cstdint>

// Installs the handlers of SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGTRAP.
void install_fault_handlers();
// The program's main stack begins at lo: faults just below it are stack overflows.
void set_guest_stack(uint64_t lo);
// Where pc lies, for a message: "function+0x12", "the program (no symbol)" or "norvane-run itself".
const char* code_place(uint64_t pc, char* buf, size_t n);
// The program raised sig against itself (abort): a signal that would dump a
// core on Linux is reported as a fault is, from the trapped registers of the
// call when it came by the trap, else from its caller alone; then the process
// ends with 128 + sig.
[[noreturn]] void end_by_signal(int sig, const long long* trapped, uint64_t caller);
