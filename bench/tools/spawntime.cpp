// Times whole commands: each case (one command, or several run one after
// another) is started without a shell, with its standard output sent to a
// file (default /dev/null) or to a pipe that spawntime reads and drops as it
// fills (--stdout-pipe), after warm-up rounds. Cases take turns in every
// round, starting from a different case each round, so that a noisy moment
// hits them alike. Prints one line per case: its name, then for each measured
// run "wall:cpu" in nanoseconds, where cpu is the user and system time of the
// commands and of every process they waited for. Standard input is /dev/null,
// a file (--stdin) or a pipe that spawntime fills with a file's bytes from a
// thread of its own (--stdin-pipe), so the writer's time is not counted.
//
// spawntime [--warmup N] [--runs N] [--stdout FILE | --stdout-pipe] [--stdin FILE | --stdin-pipe FILE]
//           [--cwd DIR]
//           --case NAME CMD ARG... [--then CMD ARG...] [--case NAME ...]
// (the options come before the first case; after it, every word but --case
// and --then belongs to a command)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Command = std::vector<char*>;  // argv, null-terminated

struct Case {
    std::string name;
    std::vector<Command> commands;
    std::vector<long long> wall, cpu;
};

[[noreturn]] void usage(const char* why) {
    fprintf(stderr,
            "spawntime: %s\nusage: spawntime [--warmup N] [--runs N] [--stdout FILE | --stdout-pipe] "
            "[--stdin FILE | --stdin-pipe FILE] [--cwd DIR] "
            "--case NAME CMD ARG... [--then CMD ARG...] [--case NAME ...]\n",
            why);
    exit(2);
}

long long now_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

long long ns(const timeval& t) { return t.tv_sec * 1000000000LL + t.tv_usec * 1000LL; }

// Where each command's standard input comes from.
struct Input {
    const char* path = "/dev/null";
    bool pipe = false;
    std::string bytes;  // the file's bytes, for a pipe
};

// Writes all of bytes to fd and closes it; a reader that stops early ends it.
void feed(int fd, const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
        ssize_t k = write(fd, bytes.data() + at, bytes.size() - at);
        if (k <= 0) break;
        at += (size_t)k;
    }
    close(fd);
}

// Reads fd until every writer has closed it.
void drain(int fd) {
    static char buf[1 << 16];
    for (;;) {
        ssize_t k = read(fd, buf, sizeof buf);
        if (k > 0 || (k < 0 && errno == EINTR)) continue;
        break;
    }
}

// Runs one command to its end and adds its CPU time to *cpu; false (with a
// message) when it could not be started or did not exit with status 0.
// out_path null: standard output is a pipe drained here while the command
// runs; in.pipe: standard input is a pipe fed by a thread of spawntime.
bool run(const Case& c, const Command& cmd, const char* out_path, const Input& in, long long* cpu) {
    int q[2] = {-1, -1}, p[2] = {-1, -1};
    if ((!out_path && pipe2(q, O_CLOEXEC) != 0) || (in.pipe && pipe2(p, O_CLOEXEC) != 0)) {
        fprintf(stderr, "spawntime: case %s: cannot make a pipe: %s\n", c.name.c_str(), strerror(errno));
        return false;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (out_path) posix_spawn_file_actions_addopen(&fa, 1, out_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    else posix_spawn_file_actions_adddup2(&fa, q[1], 1);
    if (in.pipe) posix_spawn_file_actions_adddup2(&fa, p[0], 0);
    else posix_spawn_file_actions_addopen(&fa, 0, in.path, O_RDONLY, 0);
    pid_t pid;
    int e = posix_spawnp(&pid, cmd[0], &fa, nullptr, cmd.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    std::thread writer;
    if (p[0] >= 0) {
        close(p[0]);
        if (e == 0) writer = std::thread(feed, p[1], std::cref(in.bytes));
        else close(p[1]);
    }
    if (q[0] >= 0) {
        close(q[1]);
        if (e == 0) drain(q[0]);
        close(q[0]);
    }
    if (e != 0) {
        fprintf(stderr, "spawntime: case %s: cannot start %s: %s\n", c.name.c_str(), cmd[0], strerror(e));
        return false;
    }
    int status;
    rusage ru;
    while (wait4(pid, &status, 0, &ru) < 0) {}
    if (writer.joinable()) writer.join();
    *cpu += ns(ru.ru_utime) + ns(ru.ru_stime);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "spawntime: case %s: %s ended with %s %d\n", c.name.c_str(), cmd[0],
                WIFEXITED(status) ? "status" : "signal", WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        return false;
    }
    return true;
}

long count_arg(const char* s, const char* what) {
    char* end;
    long v = strtol(s, &end, 10);
    if (*s == 0 || *end != 0 || v < 0 || v > 1000000) usage(what);
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    long warmup = 1, runs = 5;
    const char* out_path = "/dev/null";
    Input in;
    signal(SIGPIPE, SIG_IGN);  // a command that stops reading ends its pipe, not spawntime
    std::vector<Case> cases;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        bool has_value = i + 1 < argc;
        if (a == "--case" && has_value) {
            cases.push_back({argv[++i], {Command()}, {}, {}});
        } else if (a == "--then" && !cases.empty() && !cases.back().commands.back().empty()) {
            cases.back().commands.push_back(Command());
        } else if (!cases.empty()) {
            cases.back().commands.back().push_back(argv[i]);  // options of the command included
        } else if (a == "--warmup" && has_value) {
            warmup = count_arg(argv[++i], "--warmup needs a count");
        } else if (a == "--runs" && has_value) {
            runs = count_arg(argv[++i], "--runs needs a count");
        } else if (a == "--stdout" && has_value) {
            out_path = argv[++i];
        } else if (a == "--stdout-pipe") {
            out_path = nullptr;
        } else if ((a == "--stdin" || a == "--stdin-pipe") && has_value) {
            in.path = argv[++i];
            in.pipe = a == "--stdin-pipe";
            std::ifstream f(in.path, std::ios::binary);
            if (!f) usage(("cannot read " + std::string(in.path)).c_str());
            if (in.pipe) in.bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        } else if (a == "--cwd" && has_value) {
            if (chdir(argv[++i]) != 0) usage("cannot enter the --cwd folder");
        } else {
            usage(("unexpected argument " + a).c_str());
        }
    }
    if (cases.empty() || runs < 1) usage("nothing to time");
    for (Case& c : cases)
        for (Command& cmd : c.commands) {
            if (cmd.empty()) usage(("case " + c.name + " has an empty command").c_str());
            cmd.push_back(nullptr);
        }

    for (long round = 0; round < warmup + runs; round++) {
        for (size_t k = 0; k < cases.size(); k++) {
            Case& c = cases[(k + (size_t)round) % cases.size()];
            long long t0 = now_ns(), cpu = 0;
            for (const Command& cmd : c.commands)
                if (!run(c, cmd, out_path, in, &cpu)) return 1;
            long long t = now_ns() - t0;
            if (round >= warmup) {
                c.wall.push_back(t);
                c.cpu.push_back(cpu);
            }
        }
    }
    for (const Case& c : cases) {
        printf("%s", c.name.c_str());
        for (size_t i = 0; i < c.wall.size(); i++) printf(" %lld:%lld", c.wall[i], c.cpu[i]);
        printf("\n");
    }
    return 0;
}
