// The run's supervisor. Just before the confinement, norvane-run's first
// process splits in two: the child is the run's first process (confined, in a
// PID namespace of its own where the kernel gives one), the parent stays
// outside the confinement as the supervisor and never runs program code. The
// supervisor alone holds the trace and serial files (the run writes their
// lines into pipes), the run's cgroup, the caps taken over all the run's
// processes (memory, processor time), the terminal as the user left it, and
// the end of the run: when the first process ends, or an ending signal or a
// cap ends the run, nothing of the run is left behind.
#pragma once
#include <cstdint>
#include <string>

struct RunCaps {
    uint64_t mem = 0;    // bytes for all the run's processes together (0: no cap)
    uint64_t cpu = 0;    // seconds of processor time for the whole run (0: no cap)
    uint64_t procs = 0;  // processes and threads of the run (0: no cap)
};

// What the run's first process finds made for it when supervise() returns.
struct RunSide {
    bool user_ns = false;       // in a new user namespace, its maps written
    bool pid_ns = false;        // the first process of a new PID namespace: /proc to mount again
    bool procs_capped = false;  // the process cap is held by the run's cgroup
};

// Opens an output file named on the command line for appending (or
// replacing): a symbolic link in its place inside the root folder (where a
// run may have planted it) is refused with -ELOOP; one elsewhere (/dev/stderr)
// is followed. A descriptor, or -errno.
int open_output(const char* path, bool replace);

// Splits the process: returns in the run's first process (with the channel
// descriptors in g_opt); the supervisor never returns. Dies with one message
// when a cap cannot be set up at all.
RunSide supervise(const RunCaps& caps, bool want_user_ns);

// The screenshot names the supervisor accepts besides --screenshot's own
// (those of the events file): set before supervise().
void supervise_allow_screenshot(const std::string& path);
// In the run: sends the PNG bytes of a screenshot for path to the supervisor,
// which writes the file. 0 or -errno.
int send_screenshot(const std::string& path, const void* png, size_t n);
