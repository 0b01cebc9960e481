// The native text-mode interface: one system call per function.
#include <termcalls.h>

extern "C" void napi_Output(WSTR str) { enter_syscall(SYS_OUTPUT, (uint64_t)str, 0, 0, 0, 0, 0); }

extern "C" UINT64 napi_Fork(void) { return enter_syscall(SYS_FORK, 0, 0, 0, 0, 0, 0); }
extern "C" UINT64 napi_Execve(WSTR filename, WSTR* argv, WSTR* envp) {
    return enter_syscall(SYS_EXECVE, (uint64_t)filename, (uint64_t)argv, (uint64_t)envp, 0, 0, 0);
}
extern "C" void napi_Exit(UINT64 value) { enter_syscall(SYS_EXIT, value, 0, 0, 0, 0, 0); }
