// Reading a folder's entries without the C library's directory streams.
#pragma once
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

// Calls f with the name of each entry of an open folder, read straight into a
// buffer on the stack: opendir would take 32 KiB of heap, new pages to fault in.
template <class F>
void each_entry(int folder, F f) {
    char ents[2048];
    long got;
    while ((got = syscall(SYS_getdents64, folder, ents, sizeof ents)) > 0)
        for (long at = 0; at < got;) {
            const struct dirent64* e = (const struct dirent64*)(ents + at);
            at += e->d_reclen;
            f(e->d_name);
        }
}
