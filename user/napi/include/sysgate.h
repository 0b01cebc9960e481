/* The system-call gate, the stack-guard symbols and the task record. */
#ifndef NORVANE_SYSGATE_H
#define NORVANE_SYSGATE_H

#include <napi_types.h>
#include <sysno.h>

NAPI_EXTERN_C_BEGIN

/* Issues `syscall` with the number in rax and six arguments in rdi, rsi, rdx,
 * r10, r8, r9; returns rax unchanged. Unused arguments are passed as 0. */
uint64_t enter_syscall(uint64_t syscall_number, uint64_t arg1, uint64_t arg2, uint64_t arg3, uint64_t arg4,
                       uint64_t arg5, uint64_t arg6);

/* One short call per wrapper: __nsys(nr, a, b, ...) takes 0 to 6 arguments and
 * fills the unused slots with 0. Each argument becomes a uint64_t as a cast
 * would make it, so pointers pass as they are; a signed int is widened at the
 * call, where it shows: __nsys(SYS_CLOSE, (int64_t)fd). */
#define __nsys0(n) enter_syscall((n), 0, 0, 0, 0, 0, 0)
#define __nsys1(n, a) enter_syscall((n), (uint64_t)(a), 0, 0, 0, 0, 0)
#define __nsys2(n, a, b) enter_syscall((n), (uint64_t)(a), (uint64_t)(b), 0, 0, 0, 0)
#define __nsys3(n, a, b, c) enter_syscall((n), (uint64_t)(a), (uint64_t)(b), (uint64_t)(c), 0, 0, 0)
#define __nsys4(n, a, b, c, d) enter_syscall((n), (uint64_t)(a), (uint64_t)(b), (uint64_t)(c), (uint64_t)(d), 0, 0)
#define __nsys5(n, a, b, c, d, e) \
    enter_syscall((n), (uint64_t)(a), (uint64_t)(b), (uint64_t)(c), (uint64_t)(d), (uint64_t)(e), 0)
#define __nsys6(n, a, b, c, d, e, f) \
    enter_syscall((n), (uint64_t)(a), (uint64_t)(b), (uint64_t)(c), (uint64_t)(d), (uint64_t)(e), (uint64_t)(f))
#define __NSYS_ARITY(n, a, b, c, d, e, f, count, ...) count
#define __NSYS_JOIN(x, y) x##y
#define __NSYS_PICK(count) __NSYS_JOIN(__nsys, count)
#define __nsys(...) __NSYS_PICK(__NSYS_ARITY(__VA_ARGS__, 6, 5, 4, 3, 2, 1, 0, ))(__VA_ARGS__)

/* The raw result convention: a value in [-4095, -1] is an error number. */
static inline int __nerr(uint64_t r) { return (int64_t)r < 0 && (int64_t)r >= -4095; }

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
