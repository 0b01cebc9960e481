// The driver's host layer: what the driver needs of the system, with every
// name and command line in UTF-8. Linux: find.cpp, system.cpp and files.cpp
// over POSIX. Windows: windows.cpp over the wide-character C runtime and
// Win32, so that names outside the ANSI code page pass unchanged.
#pragma once
#include <stdint.h>
#include <stdio.h>

#define HOST_FOLDER_ATTRIBUTE 0x10
// A Windows name holds at most 260 UTF-16 units, 780 bytes in UTF-8.
#define HOST_NAME_SIZE 780

// One directory entry, as the C runtime's directory search fills it.
struct host_find_data {
    unsigned attrib;            // HOST_FOLDER_ATTRIBUTE for a folder, 0 otherwise
    char name[HOST_NAME_SIZE];  // the entry's name, zero-terminated
};

// Starts a search for the pattern "<folder>\<name pattern>" (`\` or `/`
// separate folders). Fills data with the first entry ("." and ".." included)
// and returns a handle, or -1 when nothing can be found.
intptr_t host_find_first(const char* pattern, host_find_data* data);
// Fills data with the next entry and returns 0, or -1 when none is left.
int host_find_next(intptr_t handle, host_find_data* data);
int host_find_close(intptr_t handle);

// Runs one command line through the command processor and returns its exit
// status, -1 if it could not run. On Linux "mkdir X" and "rmdir X /s /q" are
// carried out here, as cmd.exe would, and every other line goes to /bin/sh.
int host_system(const char* command);

// From now on an interrupt (Ctrl-C: SIGINT, or the console's Ctrl-C and
// Ctrl-Break events) no longer ends the driver; it is remembered instead and
// the running command gets it as usual. On Linux nothing changes when SIGINT
// was ignored at start (a background job).
void host_catch_interrupt();
// True once an interrupt came, or a command ended because of one.
bool host_interrupted();

// True when something of that name exists (a link is not followed).
bool host_exists(const char* path);
// True when path is a folder or a link to one.
bool host_is_folder(const char* path);
// Reads at most size bytes from the start of path, a regular file (not a
// link); the number read, 0 when it is no such file or cannot be read.
size_t host_read_head(const char* path, char* buffer, size_t size);
// True when path is a regular file (not a link) that begins with the size bytes of head.
bool host_file_begins_with(const char* path, const char* head, size_t size);
// Removes the file; false when it could not be removed.
bool host_remove_file(const char* path);

// Writes text to stream (stdout or stderr); a Windows console gets it as UTF-16.
void host_write(FILE* stream, const char* text);

#ifdef _WIN32
#include <wchar.h>
// The program's arguments in UTF-8, from wmain's; exits with a message when
// memory runs out.
char** host_utf8_arguments(int argc, wchar_t** wargv);
#endif
