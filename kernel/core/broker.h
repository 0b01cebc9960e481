// The broker: a process outside the confinement that answers the calls the
// call filter cannot decide alone (seccomp user notification), because the
// answer needs to know which processes belong to the run. On a kernel whose
// Landlock scopes signals (ABI 6) it is not needed and not started.
#pragma once
#include <sys/types.h>

// Forks the broker while norvane-run is still outside its confinement; `run`
// is the run's first process (its descendants are the run). Returns false
// when the kernel cannot give one.
bool broker_start(pid_t run);
// Whether the broker runs: the call filter hands the calls over only then.
bool broker_running();
// After the filter is installed: its listener goes to the broker.
void broker_hand(int listener);
// The broker's loop over a filter's listener, until no process uses the
// filter. The calls it answers: kill, tkill, tgkill, rt_sigqueueinfo,
// rt_tgsigqueueinfo, pidfd_send_signal and fcntl F_SETOWN; each reaches a
// process of the run, never another.
void broker_serve(int listener, pid_t run);
