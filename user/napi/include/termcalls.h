/* The native text-mode interface: console, files, processes, system
 * information, memory, number and colour helpers. Every napi_ function but
 * napi_Printf, napi_AllocateMemory and napi_FreeMemory is one system call
 * whose result comes back unchanged; what the results mean is the kernel's
 * (norvane-run documents its own in docs/termcalls.md). */
#ifndef NORVANE_TERMCALLS_H
#define NORVANE_TERMCALLS_H

#include <sysgate.h>

/* The format engine's output sink, declared whole in rtcore.h. */
typedef struct Writer Writer;

/* A file opened whole by napi_OpenFile. The record and the contents belong to
 * the kernel: read them, then hand the pointer back to napi_CloseFile. */
typedef struct NFILE {
    UINT64 length; /* bytes in buffer */
    char* buffer;  /* the file's contents */
} NFILE;

NAPI_LAYOUT(sizeof(NFILE) == 16, "NFILE is 16 bytes");
NAPI_LAYOUT(offsetof(NFILE, length) == 0, "NFILE.length at 0");
NAPI_LAYOUT(offsetof(NFILE, buffer) == 8, "NFILE.buffer at 8");

/* One directory entry as napi_SearchFile writes it. */
typedef struct DirNode {
    char filename[256]; /* zero-terminated */
    UINT64 length;      /* size in bytes */
    UINT64 filetype;    /* kind of entry, coded by the kernel */
} DirNode;

NAPI_LAYOUT(sizeof(DirNode) == 272, "DirNode is 272 bytes");
NAPI_LAYOUT(offsetof(DirNode, length) == 256, "DirNode.length at 256");
NAPI_LAYOUT(offsetof(DirNode, filetype) == 264, "DirNode.filetype at 264");

/* Kinds of user (4 bytes). */
typedef enum UserType {
    NUT_Root = 0,
    NUT_System = 1,
    NUT_Admin = 2,
    NUT_Visitor = 3,
    NUT_Custom = 4,
} UserType;

NAPI_LAYOUT(sizeof(UserType) == 4, "UserType is 4 bytes");

/* The current user. */
typedef struct UserInfo {
    char name[64]; /* zero-terminated */
    UserType user_type;
} UserInfo;

NAPI_LAYOUT(sizeof(UserInfo) == 68, "UserInfo is 68 bytes");
NAPI_LAYOUT(offsetof(UserInfo, user_type) == 64, "UserInfo.user_type at 64");

/* Broken-down date and time, fields as in the C library's struct tm. */
typedef struct TimeType {
    INT32 tm_sec;
    INT32 tm_min;
    INT32 tm_hour;
    INT32 tm_mday;
    INT32 tm_mon;
    INT32 tm_year;
    INT32 tm_wday;
    INT32 tm_yday;
    INT32 tm_isdst;
} TimeType;

NAPI_LAYOUT(sizeof(TimeType) == 36, "TimeType is 36 bytes");
NAPI_LAYOUT(offsetof(TimeType, tm_mday) == 12, "TimeType.tm_mday at 12");
NAPI_LAYOUT(offsetof(TimeType, tm_year) == 20, "TimeType.tm_year at 20");
NAPI_LAYOUT(offsetof(TimeType, tm_isdst) == 32, "TimeType.tm_isdst at 32");

NAPI_EXTERN_C_BEGIN

/* --- Console and serial output ------------------------------------------ */

/* napi_Printf's output buffer: characters wait here until 1023 of them are
 * ready (handed over with napi_Output) or the format ends (the rest goes out
 * with system call 7386). The byte at serial_write_buffer_index is zero. */
extern char serial_write_buffer[1024];
extern size_t serial_write_buffer_index;
extern Writer SerialWriter;

void napi_Output(WSTR str);
/* Reads one line into str, which must hold the kernel's longest line
 * (norvane-run: 1023 characters and the zero, 1024 bytes). Returns the
 * characters stored, or -1 at the end of input (str gets ""). */
int64_t napi_Input(WSTR str);
/* The low byte of the kernel's answer. */
char napi_Getch(void);
void napi_EndLine(void);
void napi_PrintLine(WSTR str);
void napi_OutputSerial(WSTR str);
void napi_Printf(WSTR fmt, ...) NAPI_FORMAT(1, 2);

/* --- Native files ------------------------------------------------------- */

NFILE* napi_OpenFile(WSTR path);
void napi_CloseFile(NFILE* fsptr);
/* Lists the folder path into dir. norvane-run reads *count as the capacity
 * of dir in records and sets it to the number written; a capacity of 0 asks
 * for the number of entries only. */
void napi_SearchFile(WSTR path, UINT32* count, DirNode* dir);
UINT64 napi_Mkdir(WSTR path);
UINT64 napi_CreateFile(WSTR filename);
UINT64 napi_DeleteFile(WSTR path);
UINT64 napi_RenameFile(WSTR old_path, WSTR new_path);
UINT64 napi_ReadFile(WSTR filename, char* buffer, UINT64 size, UINT64 offset);
UINT64 napi_WriteFile(WSTR filename, char* buffer, UINT64 size, UINT64 offset);
UINT64 napi_Rmdir(WSTR path);

/* --- Processes, system information, memory ------------------------------ */

UINT64 napi_Fork(void);
UINT64 napi_Execve(WSTR filename, WSTR* argv, WSTR* envp);
UINT64 napi_RunArgs(WSTR path, WSTR* argv);
void napi_Run(WSTR path);
/* Returns if the kernel does. */
void napi_Exit(UINT64 value);
UINT64 napi_KillProcess(UINT64 pid);
/* max_count is the capacity of buffer in records. */
UINT64 napi_GetTaskList(NapiTaskInfo* buffer, UINT64 max_count);
void napi_GetSystemVersion(WSTR version);
void napi_GetCpuModel(WSTR version);
UINT64 napi_GetTime(void);
void napi_GetTimeX(TimeType* tm);
void napi_FlushTime(void);
void napi_GetCurrentUser(UserInfo* user_info);
UINT64 napi_GetMemorySize(void);
void napi_Broken(WSTR broken_info);
void napi_SendAppMessage(WSTR title, WSTR text);
/* ms is a duration in milliseconds. */
void napi_Sleep(UINT64 ms);
void* napi_MapMemory(void* ptr, uint64_t size, uint32_t flags);
/* malloc and free; no system call of their own. */
void* napi_AllocateMemory(UINT64 size);
void napi_FreeMemory(void* ptr);

/* --- Number and colour helpers ------------------------------------------ */

/* Results of ncr_int2char and ncr_hex2char, rewritten by every call. */
extern char str1[255];
extern char buf1[32];

/* Value of a decimal digit string, computed modulo 2^64 without checks: exact
 * for every digit string whose value fits in 64 bits (leading zeros too). */
UINT64 ncr_char2int(WSTR str);
/* Decimal text of the low 32 bits of dec, in str1. */
WSTR ncr_int2char(UINT64 dec);
/* "0x" and upper-case hexadecimal digits of hex, in buf1. */
WSTR ncr_hex2char(UINT64 hex);
/* Packed colour: red in bits 31-24, green 23-16, blue 15-8, alpha 0xFF in 7-0. */
UINT32 toRGB(UINT8 r, UINT8 g, UINT8 b);
/* From the common 0xAARRGGBB form (alpha in the top byte) to the packed
 * 0xRRGGBBAA form of toRGB: toRGBA(0x80112233) == 0x11223380. */
UINT32 toRGBA(UINT32 color);

NAPI_EXTERN_C_END

#ifdef __cplusplus
/* napi_Printf's per-character handler: appends ch to serial_write_buffer and
 * hands 1023 waiting characters to napi_Output. Always answers 0. */
uint8_t serial_write_handler(Writer* writer, char ch);
#endif

#endif
