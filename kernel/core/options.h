// norvane-run's command line: the options and where the image path lies in it.
#pragma once

enum class TraceFormat { Text, Raw, Json };

struct KernelOptions {
    const char* root = ".";                        // the folder the program sees as "/"
    int trace_fd = -1;                             // where --trace writes, or -1
    TraceFormat trace_format = TraceFormat::Text;  // --trace-format text|raw|json
    bool trap_gate = false;             // --trap-gate: leave the gate unpatched, every call goes through the trap
    const char* serial_path = nullptr;  // --serial FILE (default: standard error)
    int serial_fd = -1;                 // the --serial file, opened before the program starts
    bool display = false;               // --display: windows are shown live (else kept headless)
    const char* screenshot = nullptr;   // --screenshot FILE.png: window pictures written at exit
    const char* argv0 = nullptr;        // --argv0 NAME: the program's argv[0] (default: the image path)
};
extern KernelOptions g_opt;

// The command line norvane-run was started with, for starting another image
// in place of the current one with the same options.
extern int g_argc;
extern char** g_argv;
extern int g_image_arg;  // index in g_argv of the image path
