// The native text-mode interface: one system call per function, the kernel's
// result unchanged; napi_Printf's buffered output; number and colour helpers.
#include <termcalls.h>
#include <rtcore.h>
#include <liballoc/alloc.h>

// --- Console and serial output -------------------------------------------

extern "C" {
char serial_write_buffer[1024];
size_t serial_write_buffer_index;
Writer SerialWriter = {serial_write_buffer, serial_write_handler};
}

extern "C" void napi_Output(WSTR str) { enter_syscall(SYS_OUTPUT, (uint64_t)str, 0, 0, 0, 0, 0); }
extern "C" void napi_Input(WSTR str) { enter_syscall(SYS_INPUT, (uint64_t)str, 0, 0, 0, 0, 0); }
extern "C" char napi_Getch(void) { return (char)enter_syscall(SYS_GETCH, 0, 0, 0, 0, 0, 0); }
extern "C" void napi_EndLine(void) { enter_syscall(SYS_ENDLINE, 0, 0, 0, 0, 0, 0); }
extern "C" void napi_PrintLine(WSTR str) { enter_syscall(SYS_PRINTLINE, (uint64_t)str, 0, 0, 0, 0, 0); }
extern "C" void napi_OutputSerial(WSTR str) { enter_syscall(SYS_OUTPUTSERIAL, (uint64_t)str, 0, 0, 0, 0, 0); }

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

// Full pieces go out through the handler as they fill; the last, shorter
// piece through 7386.
extern "C" void napi_Printf(WSTR fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vwprintf(&SerialWriter, fmt, args);
    va_end(args);
    if (serial_write_buffer_index != 0) {
        enter_syscall(SYS_OUTPUTREST, (uint64_t)serial_write_buffer, 0, 0, 0, 0, 0);
        serial_write_buffer_index = 0;
    }
}

// --- Native files --------------------------------------------------------

extern "C" NFILE* napi_OpenFile(WSTR path) { return (NFILE*)enter_syscall(SYS_OPENFILE, (uint64_t)path, 0, 0, 0, 0, 0); }
extern "C" void napi_CloseFile(NFILE* fsptr) { enter_syscall(SYS_CLOSEFILE, (uint64_t)fsptr, 0, 0, 0, 0, 0); }
extern "C" void napi_SearchFile(WSTR path, UINT32* count, DirNode* dir) {
    enter_syscall(SYS_SEARCHFILE, (uint64_t)path, (uint64_t)count, (uint64_t)dir, 0, 0, 0);
}
extern "C" UINT64 napi_Mkdir(WSTR path) { return enter_syscall(SYS_MAKEDIR, (uint64_t)path, 0, 0, 0, 0, 0); }
extern "C" UINT64 napi_CreateFile(WSTR filename) { return enter_syscall(SYS_CREATEFILE, (uint64_t)filename, 0, 0, 0, 0, 0); }
extern "C" UINT64 napi_DeleteFile(WSTR path) { return enter_syscall(SYS_DELETEFILE, (uint64_t)path, 0, 0, 0, 0, 0); }
extern "C" UINT64 napi_RenameFile(WSTR old_path, WSTR new_path) {
    return enter_syscall(SYS_RENAMEFILE, (uint64_t)old_path, (uint64_t)new_path, 0, 0, 0, 0);
}
extern "C" UINT64 napi_ReadFile(WSTR filename, char* buffer, UINT64 size, UINT64 offset) {
    return enter_syscall(SYS_READFILE, (uint64_t)filename, (uint64_t)buffer, size, offset, 0, 0);
}
extern "C" UINT64 napi_WriteFile(WSTR filename, char* buffer, UINT64 size, UINT64 offset) {
    return enter_syscall(SYS_WRITEFILE, (uint64_t)filename, (uint64_t)buffer, size, offset, 0, 0);
}
extern "C" UINT64 napi_Rmdir(WSTR path) { return enter_syscall(SYS_REMOVEDIR, (uint64_t)path, 0, 0, 0, 0, 0); }

// --- Processes, system information, memory -------------------------------

extern "C" UINT64 napi_Fork(void) { return enter_syscall(SYS_FORK, 0, 0, 0, 0, 0, 0); }
extern "C" UINT64 napi_Execve(WSTR filename, WSTR* argv, WSTR* envp) {
    return enter_syscall(SYS_EXECVE, (uint64_t)filename, (uint64_t)argv, (uint64_t)envp, 0, 0, 0);
}
extern "C" UINT64 napi_RunArgs(WSTR path, WSTR* argv) { return enter_syscall(SYS_RUNARGS, (uint64_t)path, (uint64_t)argv, 0, 0, 0, 0); }
extern "C" void napi_Run(WSTR path) { enter_syscall(SYS_RUN, (uint64_t)path, 0, 0, 0, 0, 0); }
extern "C" void napi_Exit(UINT64 value) { enter_syscall(SYS_EXIT, value, 0, 0, 0, 0, 0); }
extern "C" UINT64 napi_KillProcess(UINT64 pid) { return enter_syscall(SYS_KILLPROCESS, pid, 0, 0, 0, 0, 0); }
extern "C" UINT64 napi_GetTaskList(NapiTaskInfo* buffer, UINT64 max_count) {
    return enter_syscall(SYS_GETTASKLIST, (uint64_t)buffer, max_count, 0, 0, 0, 0);
}
extern "C" void napi_GetSystemVersion(WSTR version) { enter_syscall(SYS_GETSYSTEMVERSION, (uint64_t)version, 0, 0, 0, 0, 0); }
extern "C" void napi_GetCpuModel(WSTR version) { enter_syscall(SYS_GETCPUMODEL, (uint64_t)version, 0, 0, 0, 0, 0); }
extern "C" UINT64 napi_GetTime(void) { return enter_syscall(SYS_GETTIME, 0, 0, 0, 0, 0, 0); }
extern "C" void napi_GetTimeX(TimeType* tm) { enter_syscall(SYS_GETTIMEX, (uint64_t)tm, 0, 0, 0, 0, 0); }
extern "C" void napi_FlushTime(void) { enter_syscall(SYS_FLUSHTIME, 0, 0, 0, 0, 0, 0); }
extern "C" void napi_GetCurrentUser(UserInfo* user_info) { enter_syscall(SYS_GETCURRENTUSER, (uint64_t)user_info, 0, 0, 0, 0, 0); }
extern "C" UINT64 napi_GetMemorySize(void) { return enter_syscall(SYS_GETMEMORYSIZE, 0, 0, 0, 0, 0, 0); }
extern "C" void napi_Broken(WSTR broken_info) { enter_syscall(SYS_BROKEN, (uint64_t)broken_info, 0, 0, 0, 0, 0); }
extern "C" void napi_SendAppMessage(WSTR title, WSTR text) {
    enter_syscall(SYS_SENDAPPMESSAGE, (uint64_t)title, (uint64_t)text, 0, 0, 0, 0);
}
extern "C" void napi_Sleep(UINT64 ms) { enter_syscall(SYS_SLEEP, ms, 0, 0, 0, 0, 0); }
extern "C" void* napi_MapMemory(void* ptr, uint64_t size, uint32_t flags) {
    return (void*)enter_syscall(SYS_MAPMEMORY, (uint64_t)ptr, size, flags, 0, 0, 0);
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
