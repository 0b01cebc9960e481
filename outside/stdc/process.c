#define _GNU_SOURCE
/* Processes over the native calls: exit, kill, fork, execve. The program sees
 * itself as process 1: the native interface has no call that names the caller. */
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include "glue.h"

#define SELF_PID 1

void _exit(int status) {
    for (;;) __nsys(SYS_EXIT, (int64_t)status);
}

int getpid(void) { return SELF_PID; }

/* A signal to the program itself is raised (signals.c: its handler, or the
 * end with status 128 + signal); another process can only be ended (SIGKILL,
 * SIGTERM). */
int kill(int pid, int sig) {
    if (sig < 0 || sig >= NSIG) {
        errno = EINVAL;
        return -1;
    }
    if (pid == SELF_PID || pid == 0) return sig ? raise(sig) : 0;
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

/* The program's children are not its to wait for: ECHILD (as for a process
 * that has none), or EINVAL for options other than WNOHANG and WUNTRACED. */
pid_t waitpid(pid_t pid, int* status, int options) {
    (void)pid, (void)status;
    if (options & ~(WNOHANG | WUNTRACED)) return (pid_t)__nstd_fail(EINVAL);
    return (pid_t)__nstd_fail(ECHILD);
}

/* No shell to run a command with: system(NULL) answers 0 (none), a command
 * -1 with ENOSYS. */
int system(const char* command) {
    if (!command) return 0;
    return (int)__nstd_fail(ENOSYS);
}

int execv(const char* path, char* const argv[]) { return execve(path, argv, environ); }

/* A name without a slash is looked for in each folder of PATH (the
 * system's programs' folder when PATH is not set). */
int execvp(const char* name, char* const argv[]) {
    if (!name || !*name) return (int)__nstd_fail(ENOENT);
    if (strchr(name, '/')) return execv(name, argv);
    const char* path = getenv("PATH");
    if (!path) path = "/apps/system";
    int error = ENOENT;
    for (const char* p = path;; p++) {
        const char* end = strchrnul(p, ':');
        char full[PATH_MAX];
        int n = snprintf(full, sizeof full, "%.*s%s%s", (int)(end - p), p, end > p ? "/" : "", name);
        if (n > 0 && n < (int)sizeof full) {
            execv(full, argv);
            if (errno != ENOENT && errno != ENOTDIR) error = errno;
        }
        if (!*end) break;
        p = end;
    }
    return (int)__nstd_fail(error);
}
