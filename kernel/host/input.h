// Standard input taken a line at a time for napi_Input, read ahead: lines come
// out of one buffer instead of a few host calls each. A later reader (another
// image, a read of descriptor 0, a child, the shell after the run) still gets
// exactly the bytes after the last line taken, because whatever was read ahead
// is given back before anything else can read descriptor 0: a file's offset is
// put back, and from a pipe, whose bytes were only looked at (tee), exactly the
// bytes of the lines taken are then consumed.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// Bytes of standard input up to and including the first "\n", at most max: the
// count, 0 at the end of input, or -1 (errno set). Writes out the program's
// waiting output before it may wait.
ssize_t input_piece(char* buf, size_t max);

extern std::atomic<bool> g_input_ahead;  // something was read ahead and not given back
// Gives back what was read ahead. give_back_final: from a thread ending the
// process, without waiting long for a reader.
void input_give_back();
void input_give_back_final();
// Whether call nr leaves standard input alone, so that what was read ahead may stay.
bool input_untouched_by(int64_t nr);
