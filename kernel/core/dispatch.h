// The dispatcher: finds a call's service by number in the family tables and runs it.
#pragma once
#include <cstdint>

#include "core/service.h"

// Fills the number index from the family tables; once, before the image runs.
void build_index();
// The service of call nr, or null.
const Service* find_service(uint64_t nr);
// Services call nr (scripted answers first; an unknown number is reported once
// and answered -ENOSYS). `caller` is the calling address for that report; when
// 0 and g is given, it is worked out from the trapped registers.
int64_t dispatch(uint64_t nr, const uint64_t a[6], uint64_t caller, const long long* g = nullptr);
// The call being serviced on this thread, or -1, and its six arguments (or null).
int64_t current_call();
const uint64_t* current_args();
// When it began (trace_clock()).
uint64_t current_call_start();
// The program's registers when the call came by the trap (a ucontext's
// gregs), else null; and the calling address when it came by the fast gate.
const long long* current_regs();
uint64_t current_caller();
