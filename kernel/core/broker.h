// The broker: a process outside the confinement that answers the calls the
// call filter cannot decide alone (seccomp user notification), because the
// answer needs to know which processes belong to the run. On a kernel whose
// Landlock scopes signals (ABI 6) it is not needed and not started.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// Forks the broker while norvane-run is still outside its confinement; `run`
// is the run's first process (its descendants are the run). `owned`: the
// folders (real paths) whose files' mode, owner, times and attributes the
// run may change, when the broker makes those changes (no mount namespace of
// the run's own to keep the host's files read-only); empty otherwise.
// Returns false when the kernel cannot give one.
bool broker_start(pid_t run, const std::vector<std::string>& owned);
// Lets the broker read this process's memory where Yama's ptrace scope would
// not (it is no ancestor of the run): called in the run's first process and
// in each process norvane-run forks.
void broker_may_read();
// Whether the broker runs: the call filter hands the calls over only then.
bool broker_running();
// After the filter is installed: its listener goes to the broker.
void broker_hand(int listener);
// The broker's loop over a filter's listener, until no process uses the
// filter. The calls it answers: kill, tkill, tgkill, rt_sigqueueinfo,
// rt_tgsigqueueinfo, pidfd_send_signal and fcntl F_SETOWN, each reaching a
// process of the run, never another; and, with `owned` folders, the calls
// that change a file's metadata (chmod, chown, utimes, setxattr and their
// kin), made by the broker itself on files in those folders only. It reads
// paths, times and names from the caller's memory (process_vm_readv; with
// Yama, allowed by broker_may_read, else the call fails with EPERM).
void broker_serve(int listener, pid_t run);
