// The driver's host layer on Linux: what the Windows C runtime and command
// processor give the driver there, built over POSIX. Declared here by us with
// the names and shapes the driver uses on Windows.
#pragma once
#include <stdint.h>

// One directory entry, as _findfirst64i32 and _findnext64i32 fill it.
struct _finddata64i32_t {
    unsigned attrib;      // 0x10 for a folder, 0 otherwise
    int64_t time_create;  // seconds since 1970
    int64_t time_access;
    int64_t time_write;
    uint32_t size;        // low 32 bits of the size
    char name[260];       // the entry's name, zero-terminated
};

// Starts a search for the pattern "<folder>\<name pattern>" (`\` or `/`
// separate folders). Fills data with the first entry ("." and ".." included)
// and returns a handle, or -1 with errno set when nothing can be found.
intptr_t _findfirst64i32(const char* pattern, struct _finddata64i32_t* data);
// Fills data with the next entry and returns 0, or -1 when none is left.
int _findnext64i32(intptr_t handle, struct _finddata64i32_t* data);
int _findclose(intptr_t handle);

// Runs one command line as the Windows command processor would for the
// driver: "mkdir X" and "rmdir X /s /q" are carried out here, every other line
// goes to /bin/sh. Returns the command's exit status, -1 if it could not run.
int host_system(const char* command);
