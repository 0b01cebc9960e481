/* The system-call gate, the stack-guard symbols and the task record. */
#ifndef NORVANE_SYSGATE_H
#define NORVANE_SYSGATE_H

#include <napi_types.h>
#include <sysno.h>

NAPI_EXTERN_C_BEGIN

/* Issues `syscall` with the number in rax and six arguments in rdi, rsi, rdx,
 * r10, r8, r9; returns rax unchanged. Unused arguments are passed as 0. */
uint64_t enter_syscall(uint64_t syscall_number, uint64_t arg1, uint64_t arg2, uint64_t arg3,
                       uint64_t arg4, uint64_t arg5, uint64_t arg6);

extern uint64_t __stack_chk_guard;
void __stack_chk_fail(void) __attribute__((noreturn));

/* One task as listed by napi_GetTaskList. */
typedef struct NapiTaskInfo {
    UINT64 pid;
    UINT64 ppid;
    UINT64 tid;
    UINT64 cpu_id;
    UINT64 task_level;
    UINT64 thread_count;
    UINT64 window_count;
    UINT64 memory_bytes;
    UINT32 process_status;
    UINT32 thread_status;
    char process_name[32];
    char thread_name[32];
} NapiTaskInfo;

NAPI_LAYOUT(sizeof(NapiTaskInfo) == 136, "NapiTaskInfo is 136 bytes");
NAPI_LAYOUT(offsetof(NapiTaskInfo, memory_bytes) == 56, "memory_bytes at 56");
NAPI_LAYOUT(offsetof(NapiTaskInfo, process_status) == 64, "process_status at 64");
NAPI_LAYOUT(offsetof(NapiTaskInfo, thread_status) == 68, "thread_status at 68");
NAPI_LAYOUT(offsetof(NapiTaskInfo, process_name) == 72, "process_name at 72");
NAPI_LAYOUT(offsetof(NapiTaskInfo, thread_name) == 104, "thread_name at 104");

NAPI_EXTERN_C_END

#endif
