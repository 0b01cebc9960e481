// Process services: the console start's fork, the shell's stand-in and the
// readiness poll, exec of another image, and exit.
#include "kernel.h"
#include "service.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sysno.h>

namespace {

const char SHELL_PATH[] = "/apps/system/shell.elf";
const char TERMINAL_MODE[] = "-norvanesys-terminal-app-mode";

// Shared between the two processes of the console start: set by the shell's
// stand-in once it has taken the terminal, read by the waiting process's poll.
volatile int* g_released;
pid_t g_last_child = -1;

int64_t sys_waitready(const uint64_t*) {
    if (*g_released) return 1;
    sched_yield();  // the caller polls again at once
    return *g_released ? 1 : 0;
}

int64_t sys_fork(const uint64_t*) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -errno;
    if (pid > 0) g_last_child = pid;
    return pid;
}

// The terminal's stand-in: releases the program's other process, waits for
// it and ends with its exit status.
[[noreturn]] void terminal_host(const uint64_t a[6]) {
    *g_released = 1;
    int status = 0;
    while (waitpid(g_last_child, &status, 0) < 0 && errno == EINTR) {
    }
    trace_noreturn(SYS_EXECVE, a);
    fflush(nullptr);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

std::vector<std::string> strings(const char* const* v) {
    std::vector<std::string> out;
    for (size_t i = 0; v && v[i]; i++) out.push_back(v[i]);
    return out;
}

// Runs another image in place of this one: norvane-run again, same options,
// with the image opened inside the root folder.
int64_t exec_image(const char* path, const char* const* argv, const char* const* envp, const uint64_t a[6]) {
    int fd = root_open(path, O_RDONLY, 0);
    if (fd < 0) return fd;
    std::string image = "/proc/self/fd/" + std::to_string(fd);
    std::vector<std::string> args(g_argv, g_argv + g_image_arg);
    args.push_back(image);
    std::vector<std::string> rest = strings(argv);
    if (!rest.empty()) rest.erase(rest.begin());  // argv[0] is the program's name
    args.insert(args.end(), rest.begin(), rest.end());
    std::vector<std::string> env = strings(envp);
    std::vector<char*> av, ev;
    for (auto& s : args) av.push_back(s.data());
    av.push_back(nullptr);
    for (auto& s : env) ev.push_back(s.data());
    ev.push_back(nullptr);
    trace_noreturn(SYS_EXECVE, a);
    fflush(nullptr);
    execve("/proc/self/exe", av.data(), ev.data());
    int e = errno;
    close(fd);
    return -e;
}

int64_t sys_execve(const uint64_t a[6]) {
    const char* path = (const char*)a[0];
    const char* const* argv = (const char* const*)a[1];
    if (!path) return -EFAULT;
    if (!strcmp(path, SHELL_PATH) && argv && argv[0] && !strcmp(argv[0], TERMINAL_MODE)) {
        if (g_last_child <= 0) return -ECHILD;  // no process to host: the caller runs on
        terminal_host(a);
    }
    return exec_image(path, argv, (const char* const*)a[2], a);
}

int64_t sys_exit(const uint64_t a[6]) {
    trace_noreturn(SYS_EXIT, a);
    fflush(nullptr);
    _exit((int)a[0]);
}

const Service rows[] = {
    {SYS_WAITREADY, "waitready", sys_waitready, "------"},
    {SYS_FORK, "fork", sys_fork, "------"},
    {SYS_EXECVE, "execve", sys_execve, "svv---"},
    {SYS_EXIT, "exit", sys_exit, "d-----"},
};

}  // namespace

SERVICE_FAMILY(process_family, "process", rows);

void process_init() {
    void* p = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) die("cannot allocate shared memory");
    g_released = (volatile int*)p;
}
