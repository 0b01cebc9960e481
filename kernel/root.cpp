// The Norvane root folder and the program's descriptors.
#include "kernel.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
int g_root = -1;
}

bool root_init(const char* dir) {
    // O_PATH opens the folder only as an anchor for later lookups, and O_CLOEXEC keeps the
    // descriptor from passing to exec'd images.
    g_root = open(dir, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (g_root < 0) {
        fprintf(stderr, "norvane-run: root folder %s: %s\n", dir, strerror(errno));
        return false;
    }
    return true;
}

// This returns -1 before root_init has succeeded, and after a failed root_init.
int root_dirfd() { return g_root; }
int root_open(const char* path, int flags, mode_t mode) { return root_openat(-100, path, flags, mode); }
int root_openat(int, const char*, int, mode_t) { return -ENOSYS; }
int root_parent(int, const char*, char*) { return -ENOSYS; }
// This accepts only 0, 1 and 2.
bool guest_fd_ok(int fd) { return fd >= 0 && fd <= 2; }
void guest_fd_add(int) {}
void guest_fd_remove(int) {}
