// --trace: one line per call, as text or raw hex.
#pragma once
#include <cstdint>

#include "core/service.h"

// The line of call nr with arguments a, serviced by s (or null: unknown);
// with its result r when has_result; scripted marks an --answer result.
void trace(uint64_t nr, const uint64_t a[6], const Service* s, bool has_result, int64_t r, bool scripted);
// Writes the trace line of a call that does not return (exit, exec), before it ends.
void trace_noreturn(uint64_t nr, const uint64_t a[6]);
