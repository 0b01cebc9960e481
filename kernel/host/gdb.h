// --gdb: the same run under gdb, through the kit's norvane-gdb.
#pragma once

// Runs norvane-gdb (next to this program) with argv less argv[at]; does not return.
[[noreturn]] void exec_gdb(int argc, char** argv, int at);
