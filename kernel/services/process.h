// The process family's set-up, before the image runs.
#pragma once
#include <string>

// Sets up what the process services share between the program and the
// processes it starts, and names this process after its image.
void process_init();
// The processor's model name from /proc/cpuinfo, read on the first call and
// kept: the confinement calls it before it mounts the run's own /proc, which
// has no cpuinfo. Empty when unknown.
const std::string& cpu_model();
