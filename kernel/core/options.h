// norvane-run's command line: the options and where the image path lies in it.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

enum class TraceFormat { Text, Raw, Json };

struct KernelOptions {
    const char* root = ".";                        // the folder the program sees as "/"
    bool root_writable = false;                    // --root given: the program may change its files
    const char* trace_path = nullptr;              // --trace FILE (not "-"), opened by the supervisor
    int trace_fd = -1;                             // where --trace writes, or -1
    bool trace_head_written = false;               // a JSON trace's "[" is written (by the supervisor)
    TraceFormat trace_format = TraceFormat::Text;  // --trace-format text|raw|json
    bool trap_gate = false;             // --trap-gate: leave the gate unpatched, every call goes through the trap
    const char* serial_path = nullptr;  // --serial FILE (default: standard error)
    int serial_fd = -1;                 // where serial output goes when --serial is given (the supervisor's pipe)
    int serial_err = 0;                 // the --serial file could not be opened: its errno
    int shot_fd = -1;                   // the socket screenshots go to the supervisor by, or -1
    bool supervised = false;            // a supervisor outside the confinement holds the outputs and the end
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

// One option of norvane-run: a row of an option table. --help, the manual
// page and the shell completion are made from the rows.
struct OptionRow {
    const char* name;   // the long name, without "--"
    const char* value;  // the value's name in --help ("DIR"), or nullptr for a switch
    const char* help;   // the --help text (lines after the first start with "\n"); nullptr: not shown
    // Takes the option (value: its value, or nullptr for a switch); at: its
    // index in argv. A bad value ends norvane-run with a message (die).
    void (*apply)(const char* value, int at);
    bool passed_on;  // given again to the norvane-run of another image of the run
};
struct OptionTable {
    const OptionRow* rows;
    size_t count;
};
template <size_t N>
constexpr OptionTable option_table(const OptionRow (&rows)[N]) {
    return {rows, N};
}
// The tables, in the order --help lists them.
extern const OptionTable core_options;     // main.cpp: root, trace, windows, ...
extern const OptionTable confine_options;  // confine.cpp: the confinement and the caps

// Reads the options of argv up to the image path (the first argument that is
// not an option, or the one after "--"), applying each: --opt VALUE and
// --opt=VALUE alike. Returns the image path's index (argc when there is none).
// An unknown option, a missing value or a bad one ends norvane-run with a
// message and status 2 (1 for a bad value, from the option's own check).
int parse_options(int argc, char** argv);
// The options given before the image, in order, as --name VALUE (values as
// given), for those whose row says they are passed on to another image.
std::vector<std::string> passed_on_options();
// Every option given before the image, in order, as --name VALUE, but those
// named in leave_out (names without "--").
std::vector<std::string> given_options(const std::vector<std::string>& leave_out);
// The values given for an option (name without "--"), in order.
std::vector<const char*> option_values(const char* name);
// The --help text.
std::string usage_text();
