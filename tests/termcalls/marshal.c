/* What each native text-mode function passes to the kernel and what it makes
 * of the result: a marshal table (tests/common/marshal.h) of every function,
 * with made-up arguments. The kernel's answers are scripted (marshal.answers:
 * R(nr) for most), so no pointer is used; each result must come back
 * unchanged. Every call counts, from the console start's two to napi_Broken,
 * serviced for real (exit status 134). */
#include <termcalls.h>
#include <liballoc/alloc.h>
#include "../common/marshal.h"

/* What marshal.answers scripts for number nr. */
#define R(nr) (0x5A00000000000000LL | (nr))

/* Each line defines a function, named first, that makes one call with made-up values. Every
   argument is distinct so that each slot can be told apart, and values with the top bit set check
   that all 64 bits reach the kernel. napi_MapMemory's flags 0xffffffffu must arrive as 0xffffffff,
   not sign-extended, and napi_Exit's scripted answer lets it return so that the table goes on. */
DO(output, napi_Output((WSTR)0x1001))
DO(input, napi_Input((WSTR)0x1002))
RUN(getch_low, (uint8_t)napi_Getch())
RUN(getch_ff, napi_Getch())
DO(end_line, napi_EndLine())
DO(print_line, napi_PrintLine((WSTR)0x1003))
DO(output_serial, napi_OutputSerial((WSTR)0x1004))
RUN(open_file, napi_OpenFile((WSTR)0x2001))
DO(close_file, napi_CloseFile((NFILE*)0x2002))
DO(search_file, napi_SearchFile((WSTR)0x2003, (UINT32*)0x2004, (DirNode*)0x2005))
RUN(make_dir, napi_Mkdir((WSTR)0x2006))
RUN(create_file, napi_CreateFile((WSTR)0x2007))
RUN(delete_file, napi_DeleteFile((WSTR)0x2008))
RUN(rename_file, napi_RenameFile((WSTR)0x2009, (WSTR)0x200a))
RUN(read_file, napi_ReadFile((WSTR)0x200b, (char*)0x200c, 0xfedcba9876543210ULL, 0x0123456789abcdefULL))
RUN(write_file, napi_WriteFile((WSTR)0x200d, (char*)0x200e, 0x8000000000000001ULL, ~0ULL))
RUN(remove_dir, napi_Rmdir((WSTR)0x200f))
RUN(do_fork, napi_Fork())
RUN(execve, napi_Execve((WSTR)0x3001, (WSTR*)0x3002, 0))
RUN(run_args, napi_RunArgs((WSTR)0x3003, (WSTR*)0x3004))
DO(do_run, napi_Run((WSTR)0x3005))
DO(exit_scripted, napi_Exit(0xfffffffffffffffeULL))
RUN(kill_process, napi_KillProcess(0x8000000000003006ULL))
RUN(task_list, napi_GetTaskList((NapiTaskInfo*)0x3007, 0x3008))
DO(system_version, napi_GetSystemVersion((WSTR)0x3009))
DO(cpu_model, napi_GetCpuModel((WSTR)0x300a))
RUN(get_time, napi_GetTime())
DO(get_timex, napi_GetTimeX((TimeType*)0x300b))
DO(flush_time, napi_FlushTime())
DO(current_user, napi_GetCurrentUser((UserInfo*)0x300c))
RUN(memory_size, napi_GetMemorySize())
DO(app_message, napi_SendAppMessage((WSTR)0x300d, (WSTR)0x300e))
DO(do_sleep, napi_Sleep(0x8000000000000000ULL))
RUN(map_memory, napi_MapMemory((void*)0x300f, 0xffffffff00000001ULL, 0xffffffffu))
DO(marker_before, napi_Output((WSTR)0x4001))
DO(marker_after, napi_Output((WSTR)0x4002))
DO(warm_up, free(malloc(64)))

/* The heap and the helpers make no system call at all. */
static int64_t no_calls(void) {
    /* Runs after warm_up's row, where the allocator mapped its first chunk, so this 24-byte block
       needs no further call; the row expects no call and a result of 1, a non-null block. */
    void* p = napi_AllocateMemory(24);
    napi_FreeMemory(p);
    ncr_char2int((WSTR) "12");
    ncr_int2char(12);
    ncr_hex2char(12);
    toRGB(1, 2, 3);
    toRGBA(0x01020304);
    /* The helpers' results are dropped: only the absence of calls matters. */
    return p != 0;
}

/* Each row gives a label, the function to run, the calls it must make with their arguments, the
   result it must return and NO_ERRNO. The first two rows name no function, since their calls came
   before main. napi_Getch's two rows read scripted answers: cast to uint8_t it gives 0x43, and the
   0xff row must come back as -1. */
static const struct row rows[] = {
    {"console start fork (scripted 0: this process runs main)", 0, {{SYS_FORK}}, 0, NO_ERRNO},
    {"console start readiness poll (scripted 1)", 0, {{SYS_WAITREADY}}, 0, NO_ERRNO},
    {"allocator maps its first chunk", warm_up, {{SYS_MMAP, {ANY, ANY, ANY, ANY, ANY, ANY}}}, 0, NO_ERRNO},
    {"napi_Output", output, {{SYS_OUTPUT, {0x1001}}}, 0, NO_ERRNO},
    {"napi_Input", input, {{SYS_INPUT, {0x1002}}}, 0, NO_ERRNO},
    {"napi_Getch low byte", getch_low, {{SYS_GETCH}}, 0x43, NO_ERRNO},
    {"napi_Getch 0xff", getch_ff, {{SYS_GETCH}}, -1, NO_ERRNO},
    {"napi_EndLine", end_line, {{SYS_ENDLINE}}, 0, NO_ERRNO},
    {"napi_PrintLine", print_line, {{SYS_PRINTLINE, {0x1003}}}, 0, NO_ERRNO},
    {"napi_OutputSerial", output_serial, {{SYS_OUTPUTSERIAL, {0x1004}}}, 0, NO_ERRNO},
    {"napi_OpenFile", open_file, {{SYS_OPENFILE, {0x2001}}}, R(7387), NO_ERRNO},
    {"napi_CloseFile", close_file, {{SYS_CLOSEFILE, {0x2002}}}, 0, NO_ERRNO},
    {"napi_SearchFile", search_file, {{SYS_SEARCHFILE, {0x2003, 0x2004, 0x2005}}}, 0, NO_ERRNO},
    {"napi_Mkdir", make_dir, {{SYS_MAKEDIR, {0x2006}}}, R(7425), NO_ERRNO},
    {"napi_CreateFile", create_file, {{SYS_CREATEFILE, {0x2007}}}, R(7420), NO_ERRNO},
    {"napi_DeleteFile", delete_file, {{SYS_DELETEFILE, {0x2008}}}, R(7421), NO_ERRNO},
    {"napi_RenameFile", rename_file, {{SYS_RENAMEFILE, {0x2009, 0x200a}}}, R(7422), NO_ERRNO},
    {"napi_ReadFile", read_file, {{SYS_READFILE, {0x200b, 0x200c, 0xfedcba9876543210ULL, 0x0123456789abcdefULL}}}, R(7423), NO_ERRNO},
    {"napi_WriteFile", write_file, {{SYS_WRITEFILE, {0x200d, 0x200e, 0x8000000000000001ULL, ~0ULL}}}, R(7424), NO_ERRNO},
    {"napi_Rmdir", remove_dir, {{SYS_REMOVEDIR, {0x200f}}}, R(7444), NO_ERRNO},
    {"napi_Fork", do_fork, {{SYS_FORK}}, R(7389), NO_ERRNO},
    {"napi_Execve", execve, {{SYS_EXECVE, {0x3001, 0x3002}}}, R(7390), NO_ERRNO},
    {"napi_RunArgs", run_args, {{SYS_RUNARGS, {0x3003, 0x3004}}}, R(7450), NO_ERRNO},
    {"napi_Run", do_run, {{SYS_RUN, {0x3005}}}, 0, NO_ERRNO},
    {"napi_Exit (scripted: returns)", exit_scripted, {{SYS_EXIT, {0xfffffffffffffffeULL}}}, 0, NO_ERRNO},
    {"napi_KillProcess", kill_process, {{SYS_KILLPROCESS, {0x8000000000003006ULL}}}, R(7449), NO_ERRNO},
    {"napi_GetTaskList", task_list, {{SYS_GETTASKLIST, {0x3007, 0x3008}}}, R(7448), NO_ERRNO},
    {"napi_GetSystemVersion", system_version, {{SYS_GETSYSTEMVERSION, {0x3009}}}, 0, NO_ERRNO},
    {"napi_GetCpuModel", cpu_model, {{SYS_GETCPUMODEL, {0x300a}}}, 0, NO_ERRNO},
    {"napi_GetTime", get_time, {{SYS_GETTIME}}, R(7412), NO_ERRNO},
    {"napi_GetTimeX", get_timex, {{SYS_GETTIMEX, {0x300b}}}, 0, NO_ERRNO},
    {"napi_FlushTime", flush_time, {{SYS_FLUSHTIME}}, 0, NO_ERRNO},
    {"napi_GetCurrentUser", current_user, {{SYS_GETCURRENTUSER, {0x300c}}}, 0, NO_ERRNO},
    {"napi_GetMemorySize", memory_size, {{SYS_GETMEMORYSIZE}}, R(7435), NO_ERRNO},
    {"napi_SendAppMessage", app_message, {{SYS_SENDAPPMESSAGE, {0x300d, 0x300e}}}, 0, NO_ERRNO},
    {"napi_Sleep", do_sleep, {{SYS_SLEEP, {0x8000000000000000ULL}}}, 0, NO_ERRNO},
    {"napi_MapMemory (flags not sign-extended)", map_memory, {{SYS_MAPMEMORY, {0x300f, 0xffffffff00000001ULL, 0xffffffff}}}, R(7443), NO_ERRNO},
    {"marker before the heap and helper calls", marker_before, {{SYS_OUTPUT, {0x4001}}}, 0, NO_ERRNO},
    {"napi_AllocateMemory gives memory; no call from the heap or helpers", no_calls, {{0}}, 1, NO_ERRNO},
    {"marker after them", marker_after, {{SYS_OUTPUT, {0x4002}}}, 0, NO_ERRNO},
};

/* Calls made after the table: check_done's result line, then napi_Broken. */
static const struct call last[] = {{SYS_OUTPUT, {ANY}}, {SYS_BROKEN, {ANY}}};

/* Expectations are set up before the calls they describe: the two start rows' calls have already
   happened, and the last two come from check_done and napi_Broken. */
int main(void) {
    unsigned i;
    marshal_begin("all");
    /* The two start rows happened before main: their expect lines only. */
    for (i = 0; i < 2; i++) marshal_expect(&rows[i].calls[0], rows[i].what);
    /* The remaining rows are run and matched in table order, so warm_up comes before no_calls and
       the two markers bracket it. */
    marshal_rows(rows + 2, sizeof rows / sizeof rows[0] - 2);
    /* check_done prints its result line with one output call, and napi_Broken makes the final
       call. */
    marshal_expect(&last[0], "check.h result line");
    marshal_expect(&last[1], "napi_Broken");
    check_done();
    napi_Broken((WSTR) "end of the table");
    return 1; /* not reached */
}
