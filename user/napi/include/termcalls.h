/* The native text-mode interface: console, files, processes, system
 * information, memory, number and colour helpers. */
#ifndef NORVANE_TERMCALLS_H
#define NORVANE_TERMCALLS_H

#include <sysgate.h>

NAPI_EXTERN_C_BEGIN

void napi_Output(WSTR str);

UINT64 napi_Fork(void);
UINT64 napi_Execve(WSTR filename, WSTR* argv, WSTR* envp);
void napi_Exit(UINT64 value);

NAPI_EXTERN_C_END

#endif
