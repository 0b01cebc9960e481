// norvane-run: runs a kit-built Norvane image on Linux, standing in for the
// Norvane kernel. Reads the options, loads the image and jumps into it.
#include "core/answers.h"
#include "core/confine.h"
#include "core/gate.h"
#include "core/image.h"
#include "core/lifetime.h"
#include "core/options.h"
#include "core/run.h"
#include "core/trace.h"
#include "host/message.h"
#include "host/output.h"
#include "host/root.h"
#include "runner/runner.h"
#include "services/process.h"
#include "window/hooks.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <unistd.h>

KernelOptions g_opt;
LoadedImage g_image;
int g_argc;
char** g_argv;
int g_image_arg;

namespace {

// A trace file is opened once the options are read: by the supervisor, or
// (unconfined) by confine_start. A later image of the run gets it by descriptor.
void trace_file(const char* f, int) {
    int given = inherited_fd(f);
    g_opt.trace_fd = !strcmp(f, "-") ? 2 : given;
    g_opt.trace_path = g_opt.trace_fd < 0 ? f : nullptr;
}

void trace_format(const char* f, int) {
    if (!strcmp(f, "raw")) g_opt.trace_format = TraceFormat::Raw;
    else if (!strcmp(f, "text")) g_opt.trace_format = TraceFormat::Text;
    else if (!strcmp(f, "json")) g_opt.trace_format = TraceFormat::Json;
    else die("unknown trace format %s (text, raw or json)", f);
}

// clang-format off
const OptionRow rows[] = {
    {"root", "DIR", "the folder the program sees as \"/\", writable by it (default: the\n"
                    "current folder, read-only to the program)",
     [](const char* v, int) {
         g_opt.root = v;
         g_opt.root_writable = true;
     }, true},
    {"trace", "FILE|-", "write one line per system call to FILE (- for standard error)", trace_file, false},
    {"trace-format", "FORMAT", "text (the default); raw: trace lines as hex (number, six\n"
                               "arguments, result); json: trace events (one per call, with its\n"
                               "time and duration) for trace viewers such as Perfetto", trace_format, true},
    {"trace-calls", "LIST", "the calls the trace shows: names, numbers or families (console,\n"
                            "files, process, windows, posix, all), ! before one leaves it out:\n"
                            "open,mmap or posix,!mmap or !windows; the console start's own calls\n"
                            "(fork, waitready, the shell's execve) show with start or all",
     [](const char* v, int) { trace_select(v); }, true},
    {"answer", "NR=V1,V2...", "answer the next calls of NR with V1, V2, ... (the last repeats)\n"
                              "instead of servicing them",
     [](const char* v, int) { if (!add_answers(v)) die("bad --answer %s (expected NR=V1,V2,...)", v); }, true},
    {"argv0", "NAME", "the program's argv[0] (default: the image path as given)",
     [](const char* v, int) { g_opt.argv0 = v; }, false},
    {"trap-gate", nullptr, "service the gate's calls through the trap too (slower; the gate\n"
                           "is otherwise patched into a direct call)",
     [](const char*, int) { g_opt.trap_gate = true; }, true},
    {"serial", "FILE", "where serial output goes (default: standard error)",
     [](const char* v, int) { g_opt.serial_path = v; }, false},
    {"display", nullptr, "show the program's windows live (SDL), with mouse and keyboard\n"
                         "(without it windows are kept headless)",
     [](const char*, int) { g_opt.display = true; }, true},
    // Windows are headless by default; kept for older command lines.
    {"headless", nullptr, nullptr, [](const char*, int) {}, true},
    {"screenshot", "FILE.png", "when the program ends write its windows as PNG: FILE.png,\n"
                               "FILE-2.png, ... for the first, second, ... window it created",
     [](const char* v, int) { g_opt.screenshot = v; }, true},
    {"events", "FILE", "play scripted input to the program's windows (see docs/windows.md)",
     [](const char* v, int) { if (!load_events(v)) exit(1); }, true},
};
// clang-format on

// Standard descriptors closed by whoever started norvane-run stay closed to
// everything of norvane-run's: each is held by a descriptor that reads and
// writes nothing, so no file norvane-run or the program opens takes its number
// (output meant for a closed standard output would land in that file).
void hold_closed_std() {
    for (int fd = 0; fd <= 2; fd++)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            int held = open("/dev/null", O_PATH);
            if (held >= 0 && held != fd) {
                dup2(held, fd);
                close(held);
            }
        }
}

}  // namespace

const OptionTable core_options = option_table(rows);

int main(int argc, char** argv, char** envp) {
    hold_closed_std();
    g_argc = argc;
    g_argv = argv;
    int i = parse_options(argc, argv);
    if (i >= argc) {
        fputs(usage_text().c_str(), stderr);
        return 2;
    }
    g_image_arg = i;
    confine_split();
    if (!root_init(g_opt.root)) return 1;
    const char* image_path = argv[i];
    // The fast gate is patched while the image is being loaded, still writable.
    if (!load_image(image_path, &g_image, g_opt.trap_gate ? nullptr : patch_gate)) return 1;
    hand_over_if_needed(g_image, argv);
    root_tmp_init();  // without it, /tmp is the root's own (said why)
    confine_start();  // while norvane-run has only this thread: Landlock binds the calling thread
    lifetime_init();
    if (!windows_init()) return 1;
    static std::string name;  // the program sees no host path: its image inside the root
    name = g_opt.argv0 ? g_opt.argv0 : program_name(argv[i]);
    argv[i] = (char*)name.c_str();
    if (g_opt.argv0) g_image.path = g_opt.argv0;  // fault reports name the program as it knows itself
    process_init();
    // An image handed over by descriptor (napi_Execve, napi_Run) is loaded:
    // the descriptor is not the program's and would pile up along an exec chain.
    int image_fd;
    char rest;
    if (sscanf(image_path, "/proc/self/fd/%d%c", &image_fd, &rest) == 1 && image_fd > 2) close(image_fd);
    out_init();
    trace_start(g_image.path);
    run_image(argc - i, argv + i, program_environment(envp));
}
