// The native text-mode interface: one system call per function, the kernel's
// result unchanged; napi_Printf's buffered output; number and colour helpers.
#include <termcalls.h>
#include <rtcore.h>
#include <liballoc/alloc.h>
#include "format_engine.h"

// --- Console and serial output -------------------------------------------

extern "C" {
char serial_write_buffer[1024];
size_t serial_write_buffer_index;
Writer SerialWriter = {serial_write_buffer, serial_write_handler};
}

extern "C" void napi_Output(WSTR str) { __nsys(SYS_OUTPUT, str); }
extern "C" int64_t napi_Input(WSTR str) { return (int64_t)__nsys(SYS_INPUT, str); }
extern "C" char napi_Getch(void) { return (char)__nsys(SYS_GETCH); }
extern "C" void napi_EndLine(void) { __nsys(SYS_ENDLINE); }
extern "C" void napi_PrintLine(WSTR str) { __nsys(SYS_PRINTLINE, str); }
extern "C" void napi_OutputSerial(WSTR str) { __nsys(SYS_OUTPUTSERIAL, str); }

// Works on the two globals, whatever the Writer's data: the character that
// would be the 1023rd waiting one sends all 1023, so byte 1023 stays zero.
uint8_t serial_write_handler(Writer* writer, char ch) {
    serial_write_buffer[serial_write_buffer_index++] = ch;
    if (serial_write_buffer_index > 1022) {
        napi_Output(serial_write_buffer);
        serial_write_buffer_index = 0;
    }
    serial_write_buffer[serial_write_buffer_index] = 0;
    return 0;
}

// One napi_Printf at a time owns the buffer: a window's message processor
// (norvane-run's input thread) and main may print at once. Until a second
// thread may run the program's code (__nrt_threads, set by the window start
// and SetMsgPrcor) there is nobody to wait for and no lock is taken.
static uint8_t printf_busy;
extern "C" int __nrt_threads;

// serial_write_handler's work for a whole run at a time, the index kept in a
// register: the same pieces of 1023 characters leave at the same points, and
// the buffer is terminated once when formatting is done, as the handler's
// last call would have left it.
namespace {
#define SINK_OP __attribute__((always_inline))
struct SerialSink {
    size_t idx;
    SINK_OP void put(char c) {
        if (idx > 1022) {  // only if other code left the index out of range
            serial_write_buffer_index = idx;
            serial_write_handler(&SerialWriter, c);
            idx = serial_write_buffer_index;
            return;
        }
        serial_write_buffer[idx++] = c;
        if (idx > 1022) {
            napi_Output(serial_write_buffer);
            idx = 0;
        }
    }
    SINK_OP void put_n(const char* s, size_t n) {
        while (n && idx > 1022) put(*s++), n--;
        while (n) {
            size_t room = 1023 - idx;
            size_t take = n < room ? n : room;
            engine::copy_run(serial_write_buffer + idx, s, take);
            s += take;
            n -= take;
            idx += take;
            if (idx > 1022) {
                napi_Output(serial_write_buffer);
                idx = 0;
            }
        }
    }
    SINK_OP void fill(char c, size_t n) {
        while (n && idx > 1022) put(c), n--;
        while (n) {
            size_t room = 1023 - idx;
            size_t take = n < room ? n : room;
            engine::fill_run(serial_write_buffer + idx, c, take);
            n -= take;
            idx += take;
            if (idx > 1022) {
                napi_Output(serial_write_buffer);
                idx = 0;
            }
        }
    }
};
}  // namespace

// Full pieces go out through 7381 as they fill; the last, shorter piece
// through 7386.
extern "C" void napi_Printf(WSTR fmt, ...) {
    bool locked = __atomic_load_n(&__nrt_threads, __ATOMIC_RELAXED) != 0;
    if (locked)
        while (__atomic_exchange_n(&printf_busy, 1, __ATOMIC_ACQUIRE)) __builtin_ia32_pause();
    va_list args;
    va_start(args, fmt);
    SerialSink out = {serial_write_buffer_index};
    if (fmt && engine::format(out, fmt, args)) {
        serial_write_buffer[out.idx] = 0;
        serial_write_buffer_index = out.idx;
    }
    va_end(args);
    if (serial_write_buffer_index != 0) {
        __nsys(SYS_OUTPUTREST, serial_write_buffer);
        serial_write_buffer_index = 0;
    }
    if (locked) __atomic_store_n(&printf_busy, 0, __ATOMIC_RELEASE);
}

// --- Native files --------------------------------------------------------

extern "C" NFILE* napi_OpenFile(WSTR path) { return (NFILE*)__nsys(SYS_OPENFILE, path); }
extern "C" void napi_CloseFile(NFILE* fsptr) { __nsys(SYS_CLOSEFILE, fsptr); }
extern "C" void napi_SearchFile(WSTR path, UINT32* count, DirNode* dir) { __nsys(SYS_SEARCHFILE, path, count, dir); }
extern "C" UINT64 napi_Mkdir(WSTR path) { return __nsys(SYS_MAKEDIR, path); }
extern "C" UINT64 napi_CreateFile(WSTR filename) { return __nsys(SYS_CREATEFILE, filename); }
extern "C" UINT64 napi_DeleteFile(WSTR path) { return __nsys(SYS_DELETEFILE, path); }
extern "C" UINT64 napi_RenameFile(WSTR old_path, WSTR new_path) { return __nsys(SYS_RENAMEFILE, old_path, new_path); }
extern "C" UINT64 napi_ReadFile(WSTR filename, char* buffer, UINT64 size, UINT64 offset) {
    return __nsys(SYS_READFILE, filename, buffer, size, offset);
}
extern "C" UINT64 napi_WriteFile(WSTR filename, char* buffer, UINT64 size, UINT64 offset) {
    return __nsys(SYS_WRITEFILE, filename, buffer, size, offset);
}
extern "C" UINT64 napi_Rmdir(WSTR path) { return __nsys(SYS_REMOVEDIR, path); }

// --- Processes, system information, memory -------------------------------

extern "C" UINT64 napi_Fork(void) { return __nsys(SYS_FORK); }
extern "C" UINT64 napi_Execve(WSTR filename, WSTR* argv, WSTR* envp) {
    return __nsys(SYS_EXECVE, filename, argv, envp);
}
extern "C" UINT64 napi_RunArgs(WSTR path, WSTR* argv) { return __nsys(SYS_RUNARGS, path, argv); }
extern "C" void napi_Run(WSTR path) { __nsys(SYS_RUN, path); }
extern "C" void napi_Exit(UINT64 value) { __nsys(SYS_EXIT, value); }
extern "C" UINT64 napi_KillProcess(UINT64 pid) { return __nsys(SYS_KILLPROCESS, pid); }
extern "C" UINT64 napi_GetTaskList(NapiTaskInfo* buffer, UINT64 max_count) {
    return __nsys(SYS_GETTASKLIST, buffer, max_count);
}
extern "C" void napi_GetSystemVersion(WSTR version) { __nsys(SYS_GETSYSTEMVERSION, version); }
extern "C" void napi_GetCpuModel(WSTR version) { __nsys(SYS_GETCPUMODEL, version); }
extern "C" UINT64 napi_GetTime(void) { return __nsys(SYS_GETTIME); }
extern "C" void napi_GetTimeX(TimeType* tm) { __nsys(SYS_GETTIMEX, tm); }
extern "C" void napi_FlushTime(void) { __nsys(SYS_FLUSHTIME); }
extern "C" void napi_GetCurrentUser(UserInfo* user_info) { __nsys(SYS_GETCURRENTUSER, user_info); }
extern "C" UINT64 napi_GetMemorySize(void) { return __nsys(SYS_GETMEMORYSIZE); }
extern "C" void napi_Broken(WSTR broken_info) { __nsys(SYS_BROKEN, broken_info); }
extern "C" void napi_SendAppMessage(WSTR title, WSTR text) { __nsys(SYS_SENDAPPMESSAGE, title, text); }
extern "C" void napi_Sleep(UINT64 ms) { __nsys(SYS_SLEEP, ms); }
extern "C" void* napi_MapMemory(void* ptr, uint64_t size, uint32_t flags) {
    return (void*)__nsys(SYS_MAPMEMORY, ptr, size, flags);
}
extern "C" void* napi_AllocateMemory(UINT64 size) { return malloc(size); }
extern "C" void napi_FreeMemory(void* ptr) { free(ptr); }

// --- Number and colour helpers -------------------------------------------

extern "C" {
char str1[255];
char buf1[32];
}

// Place values and products in 64-bit arithmetic, wrapping modulo 2^64: exact
// for every value that fits. Each character counts as (code - '0'), unchecked.
extern "C" UINT64 ncr_char2int(WSTR str) {
    size_t n = 0;
    while (str[n]) n++;
    UINT64 total = 0, place = 1;
    for (size_t i = n; i-- > 0;) {
        total += (UINT64)(int64_t)((int8_t)str[i] - 48) * place;
        place *= 10;
    }
    return total;
}

extern "C" WSTR ncr_int2char(UINT64 dec) {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    uint32_t value = (uint32_t)dec;
    size_t count = 0;
    do {
        str1[count++] = digits[value % 10];
        value /= 10;
    } while (value != 0);
    str1[count] = 0;
    for (size_t j = 0; j <= (count - 1) / 2; j++) {
        char t = str1[j];
        str1[j] = str1[count - 1 - j];
        str1[count - 1 - j] = t;
    }
    return str1;
}

extern "C" WSTR ncr_hex2char(UINT64 hex) {
    size_t at = 2;
    buf1[0] = '0';
    buf1[1] = 'x';
    if (hex == 0) {
        buf1[at++] = '0';
    } else {
        bool started = false;
        for (int shift = 60; shift >= 0; shift -= 4) {
            int group = (int)((hex >> shift) & 0xF);
            if (group == 0 && !started) continue;
            started = true;
            char c = (char)(group + 48);
            if (c > '9') c += 7;
            buf1[at++] = c;
        }
    }
    buf1[at] = 0;
    return buf1;
}

extern "C" UINT32 toRGB(UINT8 r, UINT8 g, UINT8 b) {
    return ((UINT32)r << 24) | ((UINT32)g << 16) | ((UINT32)b << 8) | 0xFF;
}

// 0xAARRGGBB -> 0xRRGGBBAA: the alpha byte moves from the top to the bottom.
extern "C" UINT32 toRGBA(UINT32 color) { return (color << 8) | (color >> 24); }
