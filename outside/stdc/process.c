/* Processes over the native calls: exit, kill, fork, execve. The program sees
 * itself as process 1: the native interface has no call that names the caller. */
#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include "glue.h"

#define SELF_PID 1

void _exit(int status) {
    for (;;) __nsys(SYS_EXIT, (int64_t)status);
}

int getpid(void) { return SELF_PID; }

/* A signal to the program itself ends it with status 128 + signal, as a
 * Linux shell reports a program ended by a signal; another process can only
 * be ended (SIGKILL, SIGTERM). */
int kill(int pid, int sig) {
    if (sig < 0 || sig >= NSIG) {
        errno = EINVAL;
        return -1;
    }
    if (pid == SELF_PID || pid == 0) {
        if (sig != 0) _exit(128 + sig);
        return 0;
    }
    if (sig != SIGKILL && sig != SIGTERM) {
        errno = EINVAL;
        return -1;
    }
    return (int)NSTD_CALL(SYS_KILLPROCESS, pid) < 0 ? -1 : 0;
}

int fork(void) { return (int)NSTD_CALL(SYS_FORK); }

int execve(const char* path, char* const argv[], char* const envp[]) {
    return (int)NSTD_CALL(SYS_EXECVE, path, argv, envp);
}

int wait(int* status) {
    (void)status;
    errno = ECHILD;
    return -1;
}
