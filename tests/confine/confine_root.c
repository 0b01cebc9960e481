/* Tries to change the files of a folder of the root (root_test.py checks the
 * host afterwards): appends to, truncates, changes the mode and times of,
 * links, replaces and removes keep.txt, and creates a file, a folder and a
 * symbolic link beside it. Each call's result is printed, "op: result".
 *
 * confine_root svc FOLDER
 *   through norvane-run's services ("/FOLDER/keep.txt" inside the root): the
 *   calls they have;
 * confine_root raw FOLDER PLT-OFFSET
 *   by norvane-run's own syscall function (found from the patched gate's
 *   target and the offset), around the services, every call, with paths
 *   relative to the host's current folder (the root folder). */
#include <sysgate.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef long (*callfn)(long nr, long a, long b, long c, long d, long e, long f);
static callfn g_raw; /* norvane-run's own syscall function: straight to Linux */

static long call(long nr, long a, long b, long c, long d) {
    return g_raw ? g_raw(nr, a, b, c, d, 0, 0) : (long)enter_syscall(nr, a, b, c, d, 0, 0);
}

static void say(const char* op, long r) {
    char line[128];
    snprintf(line, sizeof line, "%s: %ld\n", op, r);
    enter_syscall(SYS_OUTPUT, (uint64_t)line, 0, 0, 0, 0, 0);
}

int main(int argc, char** argv) {
    if (argc < 3 || (!strcmp(argv[1], "raw") && argc != 4)) {
        say("usage: confine_root svc FOLDER | raw FOLDER PLT-OFFSET", -22);
        return 2;
    }
    if (!strcmp(argv[1], "raw")) {
        uint64_t target;
        memcpy(&target, (const char*)enter_syscall + 2, 8); /* movabs $nrv_fast_entry, %rax */
        g_raw = (callfn)(target + strtol(argv[3], 0, 10));
    }
    char keep[256], other[256], made[256], dir[256], link[256], sym[256];
    const char* at = g_raw ? "" : "/";
    snprintf(keep, sizeof keep, "%s%s/keep.txt", at, argv[2]);
    snprintf(other, sizeof other, "%s%s/other.txt", at, argv[2]);
    snprintf(made, sizeof made, "%s%s/made.txt", at, argv[2]);
    snprintf(dir, sizeof dir, "%s%s/made.d", at, argv[2]);
    snprintf(link, sizeof link, "%s%s/linked.txt", at, argv[2]);
    snprintf(sym, sizeof sym, "%s%s/sym.txt", at, argv[2]);

    struct {
        const char* base;
        long len;
    } text = {"changed\n", 8};
    long fd = call(2, (long)keep, 02001 /* O_WRONLY | O_APPEND */, 0, 0);
    say("append", fd < 0 ? fd : call(20 /* writev */, fd, (long)&text, 1, 0));
    if (fd >= 0) call(3, fd, 0, 0, 0);
    fd = call(2, (long)keep, 01001 /* O_WRONLY | O_TRUNC */, 0, 0);
    say("open truncating", fd);
    if (fd >= 0) call(3, fd, 0, 0, 0);
    fd = call(2, (long)keep, 02 /* O_RDWR */, 0, 0);
    say("ftruncate", fd < 0 ? fd : call(77, fd, 3, 0, 0));
    if (fd >= 0) call(3, fd, 0, 0, 0);
    say("chmod", call(90, (long)keep, 0604, 0, 0));
    fd = call(2, (long)made, 0301 /* O_WRONLY | O_CREAT | O_EXCL */, 0644, 0);
    say("create", fd);
    if (fd >= 0) call(3, fd, 0, 0, 0);
    say("mkdir", call(83, (long)dir, 0755, 0, 0));
    if (g_raw) { /* calls the services do not have */
        say("truncate", call(76, (long)keep, 2, 0, 0));
        say("utimensat", call(280, -100, (long)keep, 0, 0));
        say("link", call(86, (long)keep, (long)link, 0, 0));
        say("symlink", call(88, (long)"keep.txt", (long)sym, 0, 0));
        say("replace", call(82, (long)other, (long)keep, 0, 0));
        say("unlink", call(87, (long)keep, 0, 0, 0));
    }
    return 0;
}
