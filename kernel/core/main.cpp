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
#include "host/gdb.h"
#include "host/message.h"
#include "host/output.h"
#include "host/root.h"
#include "runner/runner.h"
#include "services/process.h"
#include "window/hooks.h"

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

static const char usage[] =
    "usage: norvane-run [options] app.elf [args...]\n"
    "Runs a Norvane application image built with the kit.\n"
    "\n"
    "  --root DIR            the folder the program sees as \"/\" (default: the current folder)\n"
    "  --trace FILE|-        write one line per system call to FILE (- for standard error)\n"
    "  --trace-format raw    trace lines as hex: number, six arguments, result\n"
    "  --trace-format json   trace events (one per call, with its time and duration) for\n"
    "                        trace viewers such as Perfetto (ui.perfetto.dev)\n"
    "  --answer NR=V1,V2...  answer the next calls of NR with V1, V2, ... (the last repeats)\n"
    "                        instead of servicing them\n"
    "  --argv0 NAME          the program's argv[0] (default: the image path as given)\n"
    "  --trap-gate           service the gate's calls through the trap too (slower;\n"
    "                        the gate is otherwise patched into a direct call)\n"
    "  --serial FILE         where serial output goes (default: standard error)\n"
    "  --display             show the program's windows live (SDL), with mouse and keyboard\n"
    "                        (without it windows are kept headless)\n"
    "  --screenshot FILE.png when the program ends write its windows as PNG: FILE.png,\n"
    "                        FILE-2.png, ... for the first, second, ... window it created\n"
    "  --events FILE         play scripted input to the program's windows (see docs/windows.md)\n"
    "  --mem SIZE            cap on each process's memory (address space), e.g. 512M, 4G\n"
    "                        (default: the machine's memory; 0: no cap)\n"
    "  --procs N             cap on the processes and threads of the run (default 128; 0: no cap)\n"
    "  --files N             cap on each process's open descriptors (default 1024; 0: no cap)\n"
    "  --cpu SECONDS         cap on each process's processor time (default 600; 0: no cap);\n"
    "                        reaching it ends the run with status 152\n"
    "  --unconfined          run without the confinement (see README: the program can then\n"
    "                        reach everything this user can)\n"
    "  --gdb                 debug the program with gdb (norvane-gdb); gdb options such as\n"
    "                        -ex CMD or -batch may follow\n"
    "  --help                show this text\n"
    "\n"
    "The exit status is the program's; a program that crashes is reported on\n"
    "standard error and ends with 128 + the signal number.\n";

static const char* need_value(int argc, char** argv, int& i) {
    if (i + 1 >= argc) die("option %s needs a value (see --help)", argv[i]);
    return argv[++i];
}

int main(int argc, char** argv, char** envp) {
    g_argc = argc;
    g_argv = argv;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; i++) {
        const char* o = argv[i];
        if (!strcmp(o, "--")) {
            i++;
            break;
        } else if (!strcmp(o, "--gdb")) {
            exec_gdb(argc, argv, i);
        } else if (!strcmp(o, "--help")) {
            fputs(usage, stdout);
            return 0;
        } else if (!strcmp(o, "--root")) {
            g_opt.root = need_value(argc, argv, i);
        } else if (!strcmp(o, "--trace")) {
            const char* f = need_value(argc, argv, i);
            int given = inherited_fd(f);
            g_opt.trace_fd = !strcmp(f, "-") ? 2
                             : given >= 0    ? given
                                             : open(f, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (g_opt.trace_fd < 0) die("cannot open the trace file %s", f);
        } else if (!strcmp(o, "--trace-format")) {
            const char* f = need_value(argc, argv, i);
            if (!strcmp(f, "raw")) g_opt.trace_format = TraceFormat::Raw;
            else if (!strcmp(f, "text")) g_opt.trace_format = TraceFormat::Text;
            else if (!strcmp(f, "json")) g_opt.trace_format = TraceFormat::Json;
            else die("unknown trace format %s (text, raw or json)", f);
        } else if (!strcmp(o, "--answer")) {
            const char* answers = need_value(argc, argv, i);
            if (!add_answers(answers)) die("bad --answer %s (expected NR=V1,V2,...)", answers);
        } else if (!strcmp(o, "--argv0")) {
            g_opt.argv0 = need_value(argc, argv, i);
        } else if (!strcmp(o, "--trap-gate")) {
            g_opt.trap_gate = true;
        } else if (!strcmp(o, "--serial")) {
            g_opt.serial_path = need_value(argc, argv, i);
        } else if (!strcmp(o, "--display")) {
            g_opt.display = true;
        } else if (!strcmp(o, "--headless")) {
            // Windows are headless by default; kept for older command lines.
        } else if (!strcmp(o, "--screenshot")) {
            g_opt.screenshot = need_value(argc, argv, i);
        } else if (!strcmp(o, "--events")) {
            if (!load_events(need_value(argc, argv, i))) return 1;
        } else if (!confine_option(argc, argv, i)) {
            die("unknown option %s (see --help)", o);
        }
    }
    if (i >= argc) {
        fputs(usage, stderr);
        return 2;
    }
    g_image_arg = i;
    if (!root_init(g_opt.root)) return 1;
    const char* image_path = argv[i];
    // The fast gate is patched while the image is being loaded, still writable.
    if (!load_image(image_path, &g_image, g_opt.trap_gate ? nullptr : patch_gate)) return 1;
    hand_over_if_needed(g_image, argv);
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
