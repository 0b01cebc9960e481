// Runs a command one instruction at a time (ptrace single steps, following
// its forks) and prints each distinct instruction address it executes within
// [LO, HI) in the order first executed, "address forked": once as run by the
// command's own process (forked 0) and once as run by the processes it forked
// (forked 1), when they run it too. The command's
// standard output goes to /dev/null. Slow (a few microseconds a step): for a
// short run such as one start of norvane-run.
//
// stepcover LO HI CMD ARG...   (LO and HI in hex)
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: stepcover LO HI CMD ARG...\n");
        return 2;
    }
    uint64_t lo = strtoull(argv[1], nullptr, 16), hi = strtoull(argv[2], nullptr, 16);
    pid_t first = fork();
    if (first == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1);
        raise(SIGSTOP);
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    int st;
    if (waitpid(first, &st, 0) != first || !WIFSTOPPED(st)) return 1;
    ptrace(PTRACE_SETOPTIONS, first, nullptr,
           (void*)(long)(PTRACE_O_TRACEFORK | PTRACE_O_TRACECLONE | PTRACE_O_TRACEVFORK | PTRACE_O_EXITKILL));
    ptrace(PTRACE_SINGLESTEP, first, nullptr, nullptr);
    std::unordered_set<uint64_t> seen[2];  // by the first process, by the forked ones
    std::vector<std::pair<uint64_t, bool>> order;
    for (int live = 1; live > 0;) {
        pid_t p = waitpid(-1, &st, __WALL);
        if (p < 0 && errno == EINTR) continue;
        if (p < 0) break;
        if (WIFEXITED(st) || WIFSIGNALED(st)) {
            live--;
            continue;
        }
        int sig = WSTOPSIG(st), event = st >> 16, pass = 0;
        if (event == PTRACE_EVENT_FORK || event == PTRACE_EVENT_CLONE || event == PTRACE_EVENT_VFORK) live++;
        else if (sig != SIGTRAP && !(sig == SIGSTOP && p != first)) pass = sig;  // the program's own signals
        user_regs_struct r;
        if (ptrace(PTRACE_GETREGS, p, nullptr, &r) == 0 && r.rip >= lo && r.rip < hi && seen[p != first].insert(r.rip).second)
            order.push_back({r.rip, p != first});
        ptrace(PTRACE_SINGLESTEP, p, nullptr, (void*)(long)pass);
    }
    for (auto [at, forked] : order) printf("%lx %d\n", (unsigned long)at, forked ? 1 : 0);
    return 0;
}
