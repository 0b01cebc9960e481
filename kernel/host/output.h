// The program's standard output. On a terminal every piece is written at once;
// to a file or a pipe it goes through one 64 KiB buffer that is written out when
// full, before the program waits (input, sleep, the start's poll, poll and
// select with a timeout), before
// anything else is written to descriptors 1 and 2, at fork, exec and every way
// out, and otherwise at most OUT_DELAY_MS after the first byte waiting in it
// (a timer's signal, SIGALRM, which is norvane-run's own).
// A failed write is sticky: every later output call gets its error, and the run
// reports lost output when it ends.
#pragma once
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

constexpr int OUT_DELAY_MS = 50;

// One write(2) to fd that, should fd be non-blocking and full, waits for it
// to take bytes (poll) and tries again: standard output and error may share
// their file description with a standard input the program made non-blocking.
ssize_t write_waiting(int fd, const void* p, size_t n);
// Decides buffered or direct (standard output a terminal or not); takes the
// timer's signal.
void out_init();
// n bytes of norvane-run's own: n, or -errno.
int64_t out_put(const char* s, size_t n);
// n bytes of the program's memory at p, copied once into the buffer: n,
// -EFAULT (unreadable; the bytes before the bad one may have been written), or
// -errno of a write.
int64_t out_put_guest(const char* p, size_t n);
// The program's zero-terminated text at p (at most max bytes before the zero),
// measured and copied like out_put_guest: its length, -EFAULT, -E2BIG (no zero
// within max bytes; nothing written), or -errno of a write.
int64_t out_put_guest_text(const char* p, size_t max);
// Writes out what waits (and stops the timer: the program may be about to
// wait); 0 or -errno (the sticky error).
int out_flush();
// The first write error (as -errno), or 0.
int out_error();
// From a fault handler or a thread ending the process: writes out what waits
// without waiting for the buffer's lock for long.
void out_flush_final();
