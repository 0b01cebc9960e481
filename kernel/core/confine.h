// The run's confinement, enforced by the Linux kernel on every process and
// thread of the run: namespaces with the host's files read-only, Landlock
// (files, TCP, signals, abstract sockets), a system-call filter that does not
// depend on addresses, dropped capabilities and the run's caps (memory,
// processes, open files, processor time).
#pragma once
#include <linux/filter.h>

#include <string>
#include <vector>

// What this kernel offers the confinement (Landlock's ABI, seccomp, user
// namespaces), one line each, for --version.
std::string confine_features();
// Right after the options are read, while norvane-run is small (its fork
// copies little): splits off the run's supervisor (supervisor/supervisor.h)
// and returns in the run's first process. Nothing for an unconfined run or a
// later image of a run.
void confine_split();
// The command line that hands the run's first process to the other runner:
// argv's options and image, with the supervisor's channels and what it made
// for the run passed on.
std::vector<std::string> first_process_argv(char** argv);
// Applies the confinement while norvane-run has only its main thread, before
// the program runs. On a missing mechanism writes one line and exits 1.
void confine_start();
// The confinement's system-call filter, made by confine_start and installed
// with the trap's as one filter (see trap.h): empty when this norvane-run adds
// none (unconfined, or the filter of the norvane-run that started it holds).
const std::vector<sock_filter>& confine_call_filter();
// The program's environment: envp, or the one handed over by the norvane-run
// that started this image (--env-fd).
char** program_environment(char** envp);
// The name the program sees as argv[0] for an image given on the command line:
// its path inside the root, else its file name.
std::string program_name(const char* image_path);

// For starting another image of the run: norvane-run's argv[0] and options,
// with the files it opened before the program started passed on by descriptor.
std::vector<std::string> confine_exec_options();
// The fixed environment of the next norvane-run (never the program's).
std::vector<std::string> host_environment();
// The program's environment for the next image, in a descriptor that the new
// norvane-run reads (inherited); -errno on failure.
int environment_fd(const std::vector<std::string>& env);
// This program's own environment, for an image it starts with napi_Run.
std::vector<std::string> current_program_environment();
// "/proc/self/fd/N" naming a descriptor N passed on by the norvane-run that
// started this image (the trace and serial files): N, else -1.
int inherited_fd(const char* path);
