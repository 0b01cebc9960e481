// The driver's Windows host layer: the driver works in UTF-8 and every name
// crosses to the system as UTF-16 through the wide-character C runtime and
// Win32 calls, so names outside the ANSI code page reach the tools unchanged.
#include "host.h"

#include <windows.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The program ends with "child process ended by Ctrl-C" when it does not catch it.
const int control_c_exit = (int)0xC000013A;

volatile LONG interrupted;
HANDLE interrupt_event;  // set with interrupted, for waits that end early on it

BOOL WINAPI note_interrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    InterlockedExchange(&interrupted, 1);
    if (interrupt_event) SetEvent(interrupt_event);
    return TRUE;
}

// Waits up to ms for a Ctrl-C that may still be on its way.
void wait_for_interrupt(DWORD ms) {
    if (!interrupted && interrupt_event) WaitForSingleObject(interrupt_event, ms);
}

// Under Wine a Ctrl-C reaches the driver's handler only after the command it
// interrupted has returned (measured: up to 10 ms later, the command's status
// 0), where Windows runs the handler at once.
bool under_wine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// A heap copy of text in UTF-16, or NULL.
wchar_t* to_wide(const char* text) {
    int count = MultiByteToWideChar(CP_UTF8, 0, text, -1, NULL, 0);
    wchar_t* wide = count > 0 ? (wchar_t*)malloc(count * sizeof(wchar_t)) : NULL;
    if (wide && MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, count) != count) {
        free(wide);
        return NULL;
    }
    return wide;
}

// A heap copy of text in UTF-8, or NULL.
char* to_utf8(const wchar_t* text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    char* utf8 = size > 0 ? (char*)malloc(size) : NULL;
    if (utf8 && WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, size, NULL, NULL) != size) {
        free(utf8);
        return NULL;
    }
    return utf8;
}

DWORD attributes(const char* path) {
    wchar_t* wide = to_wide(path);
    DWORD found = wide ? GetFileAttributesW(wide) : INVALID_FILE_ATTRIBUTES;
    free(wide);
    return found;
}

void fill(host_find_data* data, const _wfinddata64i32_t* entry) {
    memset(data, 0, sizeof *data);
    data->attrib = entry->attrib & _A_SUBDIR ? HOST_FOLDER_ATTRIBUTE : 0;
    WideCharToMultiByte(CP_UTF8, 0, entry->name, -1, data->name, sizeof data->name - 1, NULL, NULL);
}

}  // namespace

char** host_utf8_arguments(int argc, wchar_t** wargv) {
    char** argv = (char**)calloc(argc + 1, sizeof(char*));
    for (int i = 0; argv && i < argc; i++)
        if (!(argv[i] = to_utf8(wargv[i]))) argv = NULL;
    if (!argv) {
        fputs("trelk: out of memory reading the command line\n", stderr);
        exit(2);
    }
    return argv;
}

intptr_t host_find_first(const char* pattern, host_find_data* data) {
    wchar_t* wide = to_wide(pattern);
    if (!wide) return -1;
    _wfinddata64i32_t entry;
    intptr_t handle = _wfindfirst64i32(wide, &entry);
    free(wide);
    if (handle != -1) fill(data, &entry);
    return handle;
}

int host_find_next(intptr_t handle, host_find_data* data) {
    _wfinddata64i32_t entry;
    if (_wfindnext64i32(handle, &entry) != 0) return -1;
    fill(data, &entry);
    return 0;
}

int host_find_close(intptr_t handle) { return _findclose(handle); }

int host_system(const char* command) {
    wchar_t* wide = to_wide(command);
    if (!wide) return -1;
    fflush(stdout);
    fflush(stderr);
    int status = _wsystem(wide);
    free(wide);
    if (status == control_c_exit) InterlockedExchange(&interrupted, 1);
    // A command ended by Ctrl-C may return before the console's handler thread
    // has run: after a failed command, wait a moment for it so the build stops;
    // under Wine after every command.
    static const bool wine = under_wine();
    if (status != 0) wait_for_interrupt(200);
    else if (wine) wait_for_interrupt(50);
    return status;
}

void host_catch_interrupt() {
    interrupt_event = CreateEventW(NULL, TRUE, FALSE, NULL);
    SetConsoleCtrlHandler(note_interrupt, TRUE);
}

bool host_interrupted() { return interrupted != 0; }

bool host_exists(const char* path) { return attributes(path) != INVALID_FILE_ATTRIBUTES; }

bool host_is_folder(const char* path) {
    DWORD found = attributes(path);
    return found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY);
}

size_t host_read_head(const char* path, char* buffer, size_t size) {
    DWORD found = attributes(path);
    if (found == INVALID_FILE_ATTRIBUTES || (found & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return 0;
    wchar_t* wide = to_wide(path);
    FILE* f = wide ? _wfopen(wide, L"rb") : NULL;
    free(wide);
    if (!f) return 0;
    size_t got = fread(buffer, 1, size, f);
    fclose(f);
    return got;
}

bool host_file_begins_with(const char* path, const char* head, size_t size) {
    char buffer[64];
    return size <= sizeof buffer && host_read_head(path, buffer, size) == size && memcmp(buffer, head, size) == 0;
}

bool host_remove_file(const char* path) {
    wchar_t* wide = to_wide(path);
    bool removed = wide && DeleteFileW(wide);
    free(wide);
    return removed;
}

void host_write(FILE* stream, const char* text) {
    HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode;
    wchar_t* wide = GetConsoleMode(handle, &mode) ? to_wide(text) : NULL;
    if (!wide) {
        fputs(text, stream);
        return;
    }
    fflush(stream);
    DWORD written;
    WriteConsoleW(handle, wide, (DWORD)wcslen(wide), &written, NULL);
    free(wide);
}
