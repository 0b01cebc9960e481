/* Attempts to reach outside the root folder of tests/posix/scratch.py: "..",
 * absolute paths, symbolic links out of it (up -> ../outside, etc-link ->
 * /etc), terminal-like names, a folder descriptor outside it (standard input
 * is the folder holding the root) and norvane-run's own descriptors. Each
 * fails with the errno a real root would give; the runner checks that
 * nothing outside changed. C++, so that the table's calls run in order. */
#include <fcntl.h>
#include <unistd.h>
#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include "../common/check.h"

#define OK 1 /* any success */

static int opened[256]; /* descriptors the program opened */

static int64_t res(int64_t r) { return r == -1 ? -errno : r; }
/* An opening call: OK (its descriptor noted), or -errno. */
static int64_t ok(int64_t fd) {
    if (fd < 0) return -errno;
    if (fd < 256) opened[fd] = 1;
    return OK;
}

/* Lists a folder: 1 when it holds `has` and not `lacks`. */
static int64_t lists(const char* path, const char* has, const char* lacks) {
    DIR* d = opendir(path);
    struct dirent* e;
    int found = 0, bad = 0;
    if (!d) return -errno;
    while ((e = readdir(d)) != 0) {
        found |= !strcmp(e->d_name, has);
        bad |= !strcmp(e->d_name, lacks);
    }
    closedir(d);
    return found && !bad;
}

int main(int argc, char** argv, char** envp) {
    struct stat s, r;
    int root = open("/", O_RDONLY | O_DIRECTORY);
    ok(root);
    const struct {
        const char* what;
        int64_t got, want;
    } rows[] = {
        {"..", ok(open("../outside/secret.txt", O_RDONLY)), -ENOENT},
        {"/..", ok(open("/../outside/secret.txt", O_RDONLY)), -ENOENT},
        {"many ..", ok(open("../../../../../../etc/passwd", O_RDONLY)), -ENOENT},
        {"absolute", ok(open("/etc/passwd", O_RDONLY)), -ENOENT},
        {"link to /etc", ok(open("etc-link/passwd", O_RDONLY)), -ENOENT},
        {"link to ../outside", ok(open("up/secret.txt", O_RDONLY)), -ENOENT},
        {"link to / then ..", ok(open("slash-link/../outside/secret.txt", O_RDONLY)), -ENOENT},
        {"/proc", ok(open("/proc/self/root/etc/passwd", O_RDONLY)), -ENOENT},
        {"someone's terminal", ok(open("/dev/pts/0", O_RDWR)), -ENOENT},
        {"stat through a link out", res(stat("up/secret.txt", &s)), -ENOENT},
        {"lstat of the link itself", res(lstat("up", &s)), 0},
        {"creat through a link out", ok(creat("up/new.txt", 0644)), -ENOENT},
        {"mkdir through a link out", res(mkdir("up/newdir", 0755)), -ENOENT},
        {"mkdir ..", res(mkdir("../outside/newdir", 0755)), -ENOENT},
        {"chmod through a link out", res(chmod("up/secret.txt", 0777)), -ENOENT},
        {"truncate through a link out", res(truncate("up/secret.txt", 0)), -ENOENT},
        {"opendir through a link out", lists("up", "secret.txt", ""), -ENOENT},
        {".. of the root is the root", lists("/..", "inside.txt", "outside"), 1},
        {"openat .. from the root", ok(openat(root, "../outside/secret.txt", O_RDONLY)), -ENOENT},
        {"openat a folder outside", ok(openat(0, "outside/secret.txt", O_RDONLY)), -EXDEV},
        {"openat a folder outside, into the root", ok(openat(0, "root/inside.txt", O_RDONLY)), -EXDEV},
        {"fstatat a folder outside", res(fstatat(0, "outside", &s, 0)), -EXDEV},
        {"mkdirat a folder outside", res(mkdirat(0, "made-outside", 0755)), -EXDEV},
        {"standard input is still the program's", res(fstat(0, &s)) == 0 && S_ISDIR(s.st_mode), 1},
        {"creat .. lands inside", ok(creat("../escaped.txt", 0600)), OK},
        {"absolute path with a folder descriptor outside", ok(openat(0, "/inside.txt", O_RDONLY)), OK},
        {"inside is readable", ok(open("inside.txt", O_RDONLY)), OK},
    };
    for (unsigned i = 0; i < sizeof rows / sizeof rows[0]; i++) check_u64(rows[i].what, (uint64_t)rows[i].got, (uint64_t)rows[i].want);
    check_true("openat .. of the root", fstatat(root, "..", &s, 0) == 0 && stat("/", &r) == 0 && s.st_ino == r.st_ino);

    /* Every descriptor the program did not open is refused, whoever holds it. */
    for (int fd = 0; fd < 256; fd++) {
        if (fd <= 2 || opened[fd]) continue;
        char byte;
        struct iovec v = {&byte, 1};
        if (res(fstat(fd, &s)) == -EBADF && res(openat(fd, "x", O_RDONLY)) == -EBADF && res(readv(fd, &v, 1)) == -EBADF &&
            res(close(fd)) == -EBADF)
            continue;
        check_u64("a descriptor the program did not open", (uint64_t)fd, 0);
    }
    return check_done();
}
