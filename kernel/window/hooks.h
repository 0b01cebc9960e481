// What the rest of norvane-run asks of the window system.
#pragma once
#include <cstdint>

// --events FILE: reads the scripted window input; on a bad file writes one
// message naming the line and returns false.
bool load_events(const char* path);
// Checks --screenshot (a .png name in a folder that can be written); on a bad
// one writes one message and returns false.
bool screenshot_option_ok();
// Checks --screenshot (unless a supervisor did) and opens the display for --display; on failure writes
// one message and returns false.
bool windows_init();
// Called by the exit service before the program ends: writes --screenshot.
void run_exit_hooks();
// Called by the sleep service around its wait: scripted window input is
// played while the program waits.
void sleep_begin(uint64_t ms);
void sleep_end();
