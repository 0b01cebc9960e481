// Running the image's code: the jump into it and calls into it from norvane-run's threads.
#pragma once
#include <cstdint>

// Installs the trap for system calls made from the image's code and the fault
// reports; then calls entry(argc, argv, envp) on a fresh stack. Never returns.
[[noreturn]] void run_image(int argc, char** argv, char** envp);
// Prepares the calling thread (signal stack) to run image code, e.g. a window
// message processor called from a thread of norvane-run.
void prepare_guest_thread();
// Calls a function of the image with three arguments on the calling thread.
void call_guest(uint64_t fn, uint64_t a, uint64_t b, uint64_t c);
