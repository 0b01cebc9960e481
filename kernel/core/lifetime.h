// How a process of the run ends. Every way out — the program's exit, a crash,
// the end of the terminal's stand-in, SIGTERM, SIGINT or SIGHUP — writes out
// the program's output, puts the terminal back as it was when the process
// started and ends the processes this one started (each of them does the same
// for its own). A process of the run never outlives the one that started it.
#pragma once

#include <signal.h>

// At start, before any thread: saves the terminal's state, takes over the
// ending signals (a handler on whichever thread they land) and the set-up of
// forked children.
void lifetime_init();
// Ends this process with status: output written (lost output reported),
// terminal restored, children ended.
[[noreturn]] void end_process(int status);
// From a fault handler: the same, without waiting for anything, then status.
[[noreturn]] void end_process_now(int status);
// SIGTERM, SIGINT and SIGHUP as a set (filled by lifetime_init), for a step
// that an ending signal must not cut in two.
extern sigset_t g_ending_set;
// Holds off the ending signals across a step that must finish whole (a file
// write): blocked on this thread meanwhile, and an ending signal landing on
// another thread waits for every such step before the process ends.
struct EndingHeld {
    EndingHeld();
    ~EndingHeld();
    sigset_t old;
};
// The program changed the settings of a standard descriptor that is a terminal
// or shared with the user's shell (ioctl, fcntl): restored at the end.
void note_std_changed();
