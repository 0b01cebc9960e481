// --trace: one record per call, as text, raw hex or JSON trace events.
#pragma once
#include <cstdint>

#include "core/service.h"

struct TraceResult {
    bool has;  // false: the call does not return (exit, exec)
    int64_t value;
    bool scripted;      // an --answer result
    uint64_t start_us;  // when the call began (trace_clock), for JSON events
};

// Now, in microseconds, when the trace needs call durations; else 0.
uint64_t trace_clock();
// The record of call nr with arguments a, serviced by s (or null: unknown).
void trace(uint64_t nr, const uint64_t a[6], const Service* s, const TraceResult& result);
// Writes the record of the call being serviced on this thread, which does
// not return (exit, exec), before it ends.
void trace_noreturn();
// Before the image runs: a JSON trace is opened if it is new, names the
// process and marks its start.
void trace_start(const char* image);
// A JSON trace names a new process of the run (a fork's child) and marks its start.
void trace_process(const char* image);
// --trace-calls LIST: the calls the text and JSON traces show, as names,
// numbers or families (console, files, process, windows, posix; all),
// "!" before one to leave it out; "start" shows the console start's own
// calls too. Dies with a message on a name it does not know.
void trace_select(const char* list);
