// Messages of norvane-run to the user: one line on standard error,
// "norvane-run: ...", written at once (lines of several processes and
// threads do not mix).
#pragma once

// One message line; fmt has no "norvane-run: " and no final newline.
void say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A message, then exit status 1 (used before the image runs).
[[noreturn]] void die(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
