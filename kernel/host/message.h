// Messages of norvane-run to the user: one line on standard error, "norvane-run: ...".
#pragma once

// Fatal message for the user, then exit status 1 (used before the image runs).
[[noreturn]] void die(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
