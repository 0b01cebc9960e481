// The program's own mappings: its image, its stack and what its calls mapped
// (mmap, mremap, napi_MapMemory). The program may unmap, protect and move
// these, and places where nothing is mapped; every other mapping of the
// process is norvane-run's (its code and data, stacks, signal stacks,
// buffers, the NFILE records it hands out) and stays out of the program's reach.
#pragma once
#include <cstdint>

// [addr, addr + len) is now the program's (a mapping it asked for); false
// when there is no memory left to record it (the caller undoes the mapping).
bool guest_map_add(uint64_t addr, uint64_t len);
// [addr, addr + len) is no longer mapped for the program.
void guest_map_remove(uint64_t addr, uint64_t len);
// Whether every page of [addr, addr + len) is the program's or not mapped at
// all (a range that wraps around is neither).
bool guest_map_may_change(uint64_t addr, uint64_t len);
