/* Calls every native text-mode function once, in the order of the table in
 * tests/termcalls/term_check.py, with made-up arguments (the kernel's answers
 * are scripted, so no pointer is used). Checks that each result comes back
 * unchanged; the checker compares the raw trace with its table. Ends with
 * napi_Broken, serviced for real (exit status 134). */
#include <termcalls.h>
#include <liballoc/alloc.h>
#include "check.h"

/* What the checker scripts for number nr. */
#define R(nr) (0x5A00000000000000ULL | (nr))

int main(void) {
    free(malloc(64)); /* the allocator's first memory, before the table */

    napi_Output((WSTR)0x1001);
    napi_Input((WSTR)0x1002);
    check_u64("napi_Getch low byte", (uint64_t)(uint8_t)napi_Getch(), 0x43);
    check_u64("napi_Getch 0xff", (uint64_t)(int64_t)napi_Getch(), (uint64_t)-1);
    napi_EndLine();
    napi_PrintLine((WSTR)0x1003);
    napi_OutputSerial((WSTR)0x1004);

    check_u64("napi_OpenFile", (uint64_t)napi_OpenFile((WSTR)0x2001), R(7387));
    napi_CloseFile((NFILE*)0x2002);
    napi_SearchFile((WSTR)0x2003, (UINT32*)0x2004, (DirNode*)0x2005);
    check_u64("napi_Mkdir", napi_Mkdir((WSTR)0x2006), R(7425));
    check_u64("napi_CreateFile", napi_CreateFile((WSTR)0x2007), R(7420));
    check_u64("napi_DeleteFile", napi_DeleteFile((WSTR)0x2008), R(7421));
    check_u64("napi_RenameFile", napi_RenameFile((WSTR)0x2009, (WSTR)0x200a), R(7422));
    check_u64("napi_ReadFile", napi_ReadFile((WSTR)0x200b, (char*)0x200c, 0xfedcba9876543210ULL, 0x0123456789abcdefULL),
              R(7423));
    check_u64("napi_WriteFile", napi_WriteFile((WSTR)0x200d, (char*)0x200e, 0x8000000000000001ULL, ~0ULL), R(7424));
    check_u64("napi_Rmdir", napi_Rmdir((WSTR)0x200f), R(7444));

    check_u64("napi_Fork", napi_Fork(), R(7389));
    check_u64("napi_Execve", napi_Execve((WSTR)0x3001, (WSTR*)0x3002, 0), R(7390));
    check_u64("napi_RunArgs", napi_RunArgs((WSTR)0x3003, (WSTR*)0x3004), R(7450));
    napi_Run((WSTR)0x3005);
    napi_Exit(0xfffffffffffffffeULL); /* scripted: returns */
    check_u64("napi_KillProcess", napi_KillProcess(0x8000000000003006ULL), R(7449));
    check_u64("napi_GetTaskList", napi_GetTaskList((NapiTaskInfo*)0x3007, 0x3008), R(7448));
    napi_GetSystemVersion((WSTR)0x3009);
    napi_GetCpuModel((WSTR)0x300a);
    check_u64("napi_GetTime", napi_GetTime(), R(7412));
    napi_GetTimeX((TimeType*)0x300b);
    napi_FlushTime();
    napi_GetCurrentUser((UserInfo*)0x300c);
    check_u64("napi_GetMemorySize", napi_GetMemorySize(), R(7435));
    napi_SendAppMessage((WSTR)0x300d, (WSTR)0x300e);
    napi_Sleep(0x8000000000000000ULL);
    check_u64("napi_MapMemory", (uint64_t)napi_MapMemory((void*)0x300f, 0xffffffff00000001ULL, 0xffffffffu), R(7443));

    /* No system call at all: the checker sees the marker calls adjacent. */
    napi_Output((WSTR)0x4001);
    void* p = napi_AllocateMemory(24);
    check_true("napi_AllocateMemory gives memory", p != 0);
    napi_FreeMemory(p);
    ncr_char2int((WSTR) "12");
    ncr_int2char(12);
    ncr_hex2char(12);
    toRGB(1, 2, 3);
    toRGBA(0x01020304);
    napi_Output((WSTR)0x4002);

    check_done();
    napi_Broken((WSTR) "end of the table");
    return 1; /* not reached */
}
