// --answer NR=V1,V2,...: scripted results in place of servicing a call.
#pragma once
#include <cstdint>

// True and *v when the next call of nr is scripted.
bool scripted_answer(uint64_t nr, int64_t* v);
// Adds the answers of one --answer text; false when it is malformed.
bool add_answers(const char* text);
