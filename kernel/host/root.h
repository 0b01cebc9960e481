// The Norvane root folder and the program's descriptors.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// Every path a program gives is resolved inside the root folder (openat2 with
// RESOLVE_IN_ROOT): "..", absolute paths and symbolic links cannot leave it.
// Results are Linux descriptors or -errno.
bool root_init(const char* dir);
int root_dirfd();
// The run's /tmp: a new folder $TMPDIR/norvane-run-<uid>/run.<pid>.XXXXXX
// (TMPDIR or /tmp; the first folder the user's own, 0700), made before the
// confinement, which allows it; paths below the program's /tmp resolve inside
// it. false, with the reason said, when it
// cannot be made: /tmp is then the root's own folder.
bool root_tmp_init();
// Its host path and its parent's (empty before root_tmp_init).
const std::string& root_tmp_path();
const std::string& root_tmp_parent_path();
// The descriptors the root folder and the run's /tmp are held by (-1 for
// those not open): kept when the run's first process closes what it was given.
std::vector<int> root_held_fds();
// In the run's first process, split off from the supervisor that made the
// run's /tmp: this process removes it at its end too (and hands it on). The
// supervisor removes it whatever ends the run.
void root_tmp_take();
// Removes it and all it holds; only in the process that made it (its forked
// processes keep it). Called at the process's end.
void root_tmp_remove();
// Before this process execs norvane-run again for the program's next image:
// the environment entry that hands the run's /tmp to it (its descriptors
// then stay open across the exec), or "". Every process of the run hands it
// on; the next image removes it at its end only where this process would
// have. root_tmp_keep undoes it when the exec fails.
std::string root_tmp_handover();
// The same in two steps, for a process started from this one: the entry
// (made before the fork), and in the started process before its exec, its
// descriptors left open (async-signal-safe).
std::string root_tmp_entry();
void root_tmp_pass();
void root_tmp_keep();
// Opens the root folder again by its path (after the mounts of the confinement).
void root_reopen();
// Opens path (absolute or relative to the program's current folder, "/").
int root_open(const char* path, int flags, mode_t mode);
// As root_open, relative to a descriptor of the program (AT_FDCWD = -100 is "/").
int root_openat(int dirfd, const char* path, int flags, mode_t mode);
// Opens the folder holding path's last component (inside the root) and copies
// that component into leaf (NAME_MAX + 1 bytes). For calls that create, remove
// or rename a name: mkdirat(fd, leaf), unlinkat(fd, leaf), renameat(...).
int root_parent(int dirfd, const char* path, char* leaf);

// Descriptors the program owns: 0, 1, 2 and what it opened. Calls on any other
// descriptor (norvane-run's own) get EBADF.
bool guest_fd_ok(int fd);
void guest_fd_add(int fd);
void guest_fd_remove(int fd);
