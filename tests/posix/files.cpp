/* Files, metadata, folders, mappings and multiplexing for real, in the scratch
 * root of tests/posix/scratch.py. Arguments: the host's stat of fixture.bin
 * (dev ino nlink mode uid gid size blksize blocks mtime_sec mtime_nsec), which
 * every stat call must reproduce field by field. The runner then checks the
 * files this program left (see tests/posix/posix.cmake). C++, so that the tables
 * of calls run in their written order. */
#include <fcntl.h>
#include <unistd.h>
#include <dirent.h>
#include <poll.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/uio.h>
#include <sys/ioctl.h>
#include "../common/check.h"

// Every call this program makes on this descriptor is expected to fail with EBADF, or to report
// POLLNVAL from poll, because the program itself never opened it.
#define NOT_OURS 50 /* norvane-run inherits it from tests/posix/scratch.py: not the program's */

// Eleven expected values parsed from argv[1] to argv[11] by main; index i must name the same field
// as row i of the table in check_fixture_stat, so both keep the usage line's order.
static int64_t want_stat[11];

// Reports the call's own result against 0, then each of the eleven fields against want_stat,
// labelled like "fstat st_ino"; every value is widened to int64_t and compared as uint64_t, so a
// negative value must match bit for bit.
static void check_fixture_stat(const char* what, int r, const struct stat* s) {
    const struct {
        const char* field;
        int64_t got;
    } f[] = {
        {"st_dev", s->st_dev},
        {"st_ino", (int64_t)s->st_ino},
        {"st_nlink", (int64_t)s->st_nlink},
        {"st_mode", s->st_mode},
        {"st_uid", s->st_uid},
        {"st_gid", s->st_gid},
        {"st_size", s->st_size},
        {"st_blksize", s->st_blksize},
        {"st_blocks", (int64_t)s->st_blocks},
        {"st_mtim.tv_sec", s->st_mtim.tv_sec},
        {"st_mtim.tv_nsec", s->st_mtim.tv_nsec},
    };
    unsigned i;
    // A failing call is reported here, and the fields are still compared afterwards, so a failure
    // also shows which fields were left wrong.
    check_u64(what, (uint64_t)r, 0);
    for (i = 0; i < sizeof f / sizeof f[0]; i++) {
        char row[96];
        // The 96-byte label buffer is enough for these names; snprintf cuts a longer label short
        // rather than writing past it.
        snprintf(row, sizeof row, "%s %s", what, f[i].field);
        check_u64(row, (uint64_t)f[i].got, (uint64_t)want_stat[i]);
    }
}

// Every way of naming fixture.bin must reproduce the host's stat exactly: an absolute path, a link
// inside the root, a relative path, a descriptor, AT_FDCWD, a root descriptor and AT_EMPTY_PATH.
static void stat_layout(void) {
    struct stat s;
    int fd = open("/fixture.bin", O_RDONLY);
    int root = open("/", O_RDONLY | O_DIRECTORY);
    // The 0xee filling means a field the first call leaves unwritten cannot match a wanted value
    // by chance.
    memset(&s, 0xee, sizeof s);
    check_fixture_stat("stat /fixture.bin", stat("/fixture.bin", &s), &s);
    // stat follows link-in to fixture.bin, so it must give the target's fields, while the lstat
    // checks below must see the link itself.
    check_fixture_stat("stat through link-in", stat("link-in", &s), &s);
    check_fixture_stat("lstat fixture.bin", lstat("fixture.bin", &s), &s);
    check_fixture_stat("fstat", fstat(fd, &s), &s);
    check_fixture_stat("fstatat AT_FDCWD", fstatat(AT_FDCWD, "fixture.bin", &s, 0), &s);
    check_fixture_stat("fstatat root descriptor", fstatat(root, "fixture.bin", &s, 0), &s);
    check_fixture_stat("fstatat AT_EMPTY_PATH", fstatat(fd, "", &s, AT_EMPTY_PATH), &s);
    check_true("lstat link-in is a link", lstat("link-in", &s) == 0 && S_ISLNK(s.st_mode));
    check_true("fstatat nofollow is a link", fstatat(AT_FDCWD, "link-in", &s, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(s.st_mode));
    // With AT_EMPTY_PATH, an empty path and AT_FDCWD name the current folder itself, which must be
    // a folder.
    check_true("fstatat \"\" AT_FDCWD is the root", fstatat(AT_FDCWD, "", &s, AT_EMPTY_PATH) == 0 && S_ISDIR(s.st_mode));
    close(fd);
    close(root);
}

/* A call's result: r, or -errno when r is -1. */
static int64_t res(int64_t r) { return r == -1 ? -errno : r; }
/* A mapping's result: 0 for an address, or -errno for MAP_FAILED. */
static int64_t map_res(void* p) { return p == MAP_FAILED ? -errno : 0; }

// Creates made.txt and writes 6 + 5 = 11 bytes from two buffers; readv then splits those 11 bytes
// into 4 ("hell") and 7 ("o world"). The zero-filled buffers end both strings.
static void files(void) {
    char a[8] = {0}, b[24] = {0};
    char hello[] = "hello ", world[] = "world";
    struct iovec out[2] = {{hello, 6}, {world, 5}};
    struct iovec in[2] = {{a, 4}, {b, 20}};
    struct stat s;
    int fd = creat("/made.txt", 0600);
    check_true("creat", fd >= 0);
    check_u64("writev", (uint64_t)writev(fd, out, 2), 11);
    check_true("fstat size after writev", fstat(fd, &s) == 0 && s.st_size == 11);
    check_u64("close", (uint64_t)close(fd), 0);
    // made.txt was created by absolute path and is reopened by relative path, so the current
    // folder must be the root.
    fd = open("made.txt", O_RDONLY);
    check_u64("readv", (uint64_t)readv(fd, in, 2), 11);
    check_str("readv first", a, "hell");
    check_str("readv second", b, "o world");
    close(fd);

    // The rows run top to bottom, and later rows depend on earlier ones: "mkdir existing" needs
    // "/sub" from the row before it, sub/inner must exist for the descriptor table below, and
    // made.txt is cut to 5 bytes, leaving "hello".
    const struct {
        const char* what;
        int64_t got, want; /* results, or -errno */
    } rows[] = {
        {"O_EXCL on an existing file", res(open("made.txt", O_WRONLY | O_CREAT | O_EXCL, 0600)), -EEXIST},
        {"truncate", res(truncate("made.txt", 5)), 0},
        {"truncate a missing file", res(truncate("missing.txt", 1)), -ENOENT},
        {"truncate a folder", res(truncate("listing", 0)), -EISDIR},
        {"chmod", res(chmod("made.txt", 0604)), 0},
        {"chmod follows a link inside the root", res(chmod("link-in", 0644)), 0},
        {"mkdir", res(mkdir("/sub", 0755)), 0},
        {"mkdir existing", res(mkdir("sub", 0755)), -EEXIST},
        {"mkdir existing with slash", res(mkdir("sub/", 0755)), -EEXIST},
        {"mkdir the root", res(mkdir("/", 0755)), -EEXIST},
        {"mkdir ..", res(mkdir("sub/..", 0755)), -EEXIST},
        {"mkdir in a missing folder", res(mkdir("nope/x", 0755)), -ENOENT},
        {"mkdirat AT_FDCWD", res(mkdirat(AT_FDCWD, "sub/inner", 0700)), 0},
        {"stat missing", res(stat("missing.txt", &s)), -ENOENT},
        {"open a folder for writing", res(open("sub", O_WRONLY)), -EISDIR},
        {"fchmod not ours", res(fchmod(NOT_OURS, 0600)), -EBADF},
        {"ftruncate not ours", res(ftruncate(NOT_OURS, 0)), -EBADF},
    };
    unsigned i;
    // Successes compare as 0 and failures as -errno; casting to uint64_t makes -EEXIST compare by
    // its bit pattern.
    for (i = 0; i < sizeof rows / sizeof rows[0]; i++) check_u64(rows[i].what, (uint64_t)rows[i].got, (uint64_t)rows[i].want);
    check_true("size after truncate", stat("made.txt", &s) == 0 && s.st_size == 5);
    check_true("mode after chmod", stat("made.txt", &s) == 0 && (s.st_mode & 07777) == 0604);

    fd = open("made.txt", O_RDWR);
    // Growing to 8 bytes and then cutting back to 5 leaves the file as "hello", which mapping()
    // relies on when it expects "Jello".
    check_u64("ftruncate grows", (uint64_t)ftruncate(fd, 8), 0);
    check_true("fstat after ftruncate", fstat(fd, &s) == 0 && s.st_size == 8);
    check_u64("ftruncate back", (uint64_t)ftruncate(fd, 5), 0);
    check_u64("fchmod", (uint64_t)fchmod(fd, 0640), 0);
    close(fd);

    /* Descriptor-relative calls from a folder inside the root, ".." included. */
    int sub = open("sub", O_RDONLY | O_DIRECTORY);
    int made = open("made.txt", O_RDONLY);
    // "inner/../../fixture.bin" climbs from sub/inner up to the root, which is still inside the
    // root, so the call must succeed. Success rows compare a truth value with 1, and failure rows
    // compare -errno.
    const struct {
        const char* what;
        int64_t got, want; /* 1: a descriptor or success; otherwise -errno */
    } at[] = {
        {"mkdirat on a folder descriptor", res(mkdirat(sub, "inner/deep", 0750)) == 0, 1},
        {"openat ..", res(openat(sub, "../made.txt", O_RDONLY)) >= 0, 1},
        {"openat down and up", res(openat(sub, "inner/../../fixture.bin", O_RDONLY)) >= 0, 1},
        {"openat creates", res(openat(sub, "new.txt", O_WRONLY | O_CREAT, 0600)) >= 0, 1},
        {"fstatat on a folder descriptor", res(fstatat(sub, "inner", &s, 0)) == 0 && S_ISDIR(s.st_mode), 1},
        {"openat on a file descriptor", res(openat(made, "x", O_RDONLY)), -ENOTDIR},
        {"openat empty path", res(openat(sub, "", O_RDONLY)), -ENOENT},
    };
    for (i = 0; i < sizeof at / sizeof at[0]; i++) check_u64(at[i].what, (uint64_t)at[i].got, (uint64_t)at[i].want);
}

// /listing must hold exactly ".", "..", a.txt, b.txt and c, each seen once with its d_type; any
// other name is counted in others.
static void listing(void) {
    static const struct {
        const char* name;
        int type;
    } want[] = {{".", DT_DIR}, {"..", DT_DIR}, {"a.txt", DT_REG}, {"b.txt", DT_REG}, {"c", DT_DIR}};
    int seen[5] = {0}, others = 0;
    unsigned i;
    struct dirent* e;
    DIR* d = opendir("/listing");
    check_true("opendir", d != 0);
    if (!d) return;
    // A value no call sets: reaching the end must return null and leave errno as it was, which is
    // how the end is told apart from an error.
    errno = 77;
    while ((e = readdir(d)) != 0) {
        // Linear search: i stops at the first matching name, or at 5 when the name is not wanted.
        for (i = 0; i < 5 && strcmp(e->d_name, want[i].name); i++) {
        }
        if (i == 5) {
            others++;
            continue;
        }
        seen[i]++;
        check_u64(want[i].name, e->d_type, (uint64_t)want[i].type);
    }
    check_u64("end keeps errno", (uint64_t)errno, 77);
    check_true("after the end", readdir(d) == 0 && errno == 77);
    for (i = 0; i < 5; i++) check_u64(want[i].name, (uint64_t)seen[i], 1);
    check_u64("unexpected names", (uint64_t)others, 0);
    check_u64("closedir", (uint64_t)closedir(d), 0);
    // Cleared so the two checks below see only the errno set by opendir's failure.
    errno = 0;
    check_true("opendir a file", opendir("fixture.bin") == 0 && errno == ENOTDIR);
    check_true("opendir missing", opendir("nope") == 0 && errno == ENOENT);
}

// fixture.bin's first 1234 bytes must be i % 251. The mapping is not a whole number of pages, but
// mincore of the full first page must report it resident (bit 0 of vec[0]) after every byte has
// been read.
static void mapping(void) {
    int fd = open("fixture.bin", O_RDONLY), i, same = 1;
    unsigned char vec[2] = {0, 0};
    unsigned char* p = (unsigned char*)mmap(0, 1234, PROT_READ, MAP_PRIVATE, fd, 0);
    check_true("mmap a file", p != MAP_FAILED);
    if (p == MAP_FAILED) return;
    for (i = 0; i < 1234; i++) same &= p[i] == i % 251;
    check_true("mapped bytes", same);
    check_u64("mincore", (uint64_t)mincore(p, 4096, vec), 0);
    check_u64("mincore resident", vec[0] & 1, 1);
    check_u64("munmap", (uint64_t)munmap(p, 1234), 0);
    close(fd);

    // The first and last bytes of one anonymous page are marked, then the mapping grows to 1 MiB,
    // possibly moving; both bytes must move with it before the first page is made read-only and
    // the whole 1 MiB is unmapped.
    char* a = (char*)mmap(0, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    check_true("mmap anonymous", a != MAP_FAILED);
    a[0] = 'x';
    a[4095] = 'y';
    char* a2 = (char*)mremap(a, 4096, 1 << 20, MREMAP_MAYMOVE);
    check_true("mremap keeps the bytes", a2 != MAP_FAILED && a2[0] == 'x' && a2[4095] == 'y');
    check_u64("mprotect", (uint64_t)mprotect(a2, 4096, PROT_READ), 0);
    check_u64("munmap grown", (uint64_t)munmap(a2, 1 << 20), 0);

    /* A shared mapping writes through to the file. */
    char back[8] = {0};
    struct iovec in = {back, 5};
    fd = open("made.txt", O_RDWR);
    char* m = (char*)mmap(0, 5, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    check_true("mmap shared", m != MAP_FAILED);
    if (m != MAP_FAILED) {
        m[0] = 'J';
        munmap(m, 5);
    }
    close(fd);
    fd = open("made.txt", O_RDONLY);
    readv(fd, &in, 1);
    check_str("written through the mapping", back, "Jello");
    close(fd);

    /* The image stays where it is. */
    void* image = (void*)((uint64_t)&mapping & ~(uint64_t)4095);
    const struct {
        const char* what;
        int64_t got, want; /* -errno */
    } refused[] = {
        {"MAP_FIXED over the image", map_res(mmap(image, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0)), -EINVAL},
        {"mmap a descriptor not ours", map_res(mmap(0, 4096, PROT_READ, MAP_PRIVATE, NOT_OURS, 0)), -EBADF},
        {"mmap an unaligned offset", map_res(mmap(0, 4096, PROT_READ, MAP_PRIVATE, 0, 7)), -EINVAL},
    };
    for (i = 0; i < (int)(sizeof refused / sizeof refused[0]); i++)
        check_u64(refused[i].what, (uint64_t)refused[i].got, (uint64_t)refused[i].want);
    char* b = (char*)mmap(0, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    errno = 0;
    check_true("mremap MREMAP_FIXED onto the image",
               mremap(b, 4096, 4096, MREMAP_MAYMOVE | MREMAP_FIXED, image) == MAP_FAILED && errno == EINVAL);
}

// The byte handed to the request the label calls TIOCSTI; it sits in writable static storage.
static char hello_byte[] = "x";

// poll must count two ready entries: the readable file and the descriptor that is not ours
// (POLLNVAL). The entry with -1 is skipped, and its revents stays 0.
static void waiting(void) {
    int fd = open("fixture.bin", O_RDONLY);
    struct pollfd p[3] = {{fd, POLLIN, 0}, {NOT_OURS, POLLIN, 0}, {-1, POLLIN, 0}};
    fd_set rs;
    struct timeval tv = {0, 0};
    int n;
    check_u64("poll", (uint64_t)poll(p, 3, 1000), 2);
    check_u64("poll file readable", (uint64_t)(p[0].revents & POLLIN), POLLIN);
    check_u64("poll not ours", (uint64_t)p[1].revents, POLLNVAL);
    check_u64("poll negative ignored", (uint64_t)p[2].revents, 0);
    FD_ZERO(&rs);
    FD_SET(fd, &rs);
    // A zero time-out makes select return at once; nfds is fd + 1 so that fd's bit is examined.
    check_u64("select", (uint64_t)select(fd + 1, &rs, 0, 0, &tv), 1);
    check_true("select sets the bit", FD_ISSET(fd, &rs));
    FD_ZERO(&rs);
    FD_SET(NOT_OURS, &rs);
    errno = 0;
    // Unlike poll, select fails outright with EBADF when any set holds a descriptor that is not
    // the program's.
    check_true("select not ours", select(NOT_OURS + 1, &rs, 0, 0, &tv) == -1 && errno == EBADF);
    errno = 0;
    check_true("ioctl on a file", ioctl(fd, TIOCGWINSZ, &n) == -1 && errno == ENOTTY);
    errno = 0;
    // Standard input is the descriptor here: pushing input through it must be refused with ENOTTY.
    check_true("ioctl TIOCSTI refused", ioctl(0, 0x5412, hello_byte) == -1 && errno == ENOTTY);
    errno = 0;
    check_true("ioctl not ours", ioctl(NOT_OURS, FIONREAD, &n) == -1 && errno == EBADF);
    close(fd);
}

int main(int argc, char** argv, char** envp) {
    int i;
    // Twelve means the program name plus the eleven stat values.
    if (argc != 12) {
        check_puts("usage: posix_files dev ino nlink mode uid gid size blksize blocks mtime_sec mtime_nsec\n");
        return 2;
    }
    for (i = 0; i < 11; i++) want_stat[i] = strtol(argv[i + 1], 0, 10);
    // The order matters: stat_layout runs first because files() chmods through link-in, which can
    // change fixture.bin's mode. files() also leaves made.txt as "hello" for mapping().
    stat_layout();
    files();
    listing();
    mapping();
    waiting();
    return check_done();
}
