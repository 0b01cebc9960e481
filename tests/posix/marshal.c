/* What the POSIX wrappers pass to the kernel and what they make of its result:
 * a marshal table (tests/common/marshal.h); the kernel's results are scripted
 * in the order of the rows by marshal_files.answers and marshal_memory.answers.
 * Argument "files" runs the file, terminal, directory and I/O rows; "memory"
 * the mapping rows, which need call 9 scripted and so allocate nothing. */
#include <fcntl.h>
#include <unistd.h>
#include <dirent.h>
#include <poll.h>
#include <errno.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/uio.h>
#include <sys/ioctl.h>
#include <nposix/stdlib.h>
#include <liballoc/alloc.h>
#include "../common/marshal.h"

/* The rows compare its address, not its text, with the argument each call passes. */
static const char path[] = "/data/file";
/* These buffers are static so that their addresses are fixed and the row tables can expect them as
   arguments. */
static struct stat st;
static fd_set rs;
static struct timeval tv;
static struct timespec ts;
static char sigmask[8];
static struct pollfd pfd[2];
static char bytes[64];
static struct iovec iov[2] = {{bytes, 16}, {bytes + 16, 16}};
static int ptn;
static char dents[4096];
/* A DIR with an empty buffer: readdir must refill it, and the row expects getdents on descriptor 9
   into hand.buf with 4096 bytes. */
static DIR hand = {9, 0, 0, {0}};
/* Set by opendir_ok and used by closedir_fails, so those two rows must stay in that order. */
static DIR* opened;
static unsigned char vec[4];
/* A fixed address passed to the memory wrappers; the rows compare it, and the kernel's answers are
   scripted. */
static char* const page = (char*)0x10000000;

/* Its row expects exactly one mmap with any arguments, made when the allocator sets up its first
   chunk; none of the later rows in files mode expects an mmap. */
static int64_t warm_up(void) {
    free(malloc(16));
    return 0;
}
/* Even with no O_CREAT, the row expects the mode slot to carry 420, which is 0644 in octal. */
static int64_t open_plain(void) { return open(path, 0); }
static int64_t open_create(void) { return open(path, O_WRONLY | O_CREAT, 0600); }
/* The row expects the mode slot to be 420 rather than 0600, and the scripted result -4096 to come
   back unchanged, not as an error. */
static int64_t open_tmpfile(void) { return open(path, O_RDWR | O_TMPFILE, 0600); }
/* creat must open with 0x241, that is O_WRONLY | O_CREAT | O_TRUNC (0x1 | 0x40 | 0x200), passing
   its mode through. */
static int64_t do_creat(void) { return creat(path, 0755); }
static int64_t openat_cwd(void) { return openat(AT_FDCWD, path, 0); }
static int64_t openat_create(void) { return openat(5, path, O_RDWR | O_CREAT, 0640); }
static int64_t do_stat(void) { return stat(path, &st); }
static int64_t do_lstat(void) { return lstat(path, &st); }
static int64_t fstat_neg(void) { return fstat(-1, &st); }
static int64_t do_fstatat(void) { return fstatat(AT_FDCWD, path, &st, AT_SYMLINK_NOFOLLOW); }
static int64_t do_mkdir(void) { return mkdir(path, 0750); }
static int64_t do_mkdirat(void) { return mkdirat(AT_FDCWD, path, 0700); }
static int64_t do_chmod(void) { return chmod(path, 04755); }
static int64_t do_fchmod(void) { return fchmod(3, 0600); }
/* 2^40 needs more than 32 bits, and the row expects the whole length in the second argument. */
static int64_t do_ftruncate(void) { return ftruncate(3, (off_t)1 << 40); }
/* Used by two rows: truncate opens with flags 1, ftruncates descriptor 6 and closes it. On failure
   errno stays the ftruncate's (27) even though the close fails; on success the row expects the
   close's errno (5). */
static int64_t truncate_10(void) { return truncate(path, 10); }
/* Its row scripts a failing open and expects no ftruncate or close after it, with errno 2. */
static int64_t truncate_7(void) { return truncate(path, 7); }
/* The chown-family rows expect no system call ({{0}}): a null path gives -1 with errno 22,
   descriptor -1 gives errno 9, and any other input gives 0. */
static int64_t chown_null(void) { return chown(0, 1, 2); }
static int64_t chown_path(void) { return chown(path, 1000, 1000); }
static int64_t lchown_null(void) { return lchown(0, 0, 0); }
static int64_t lchown_path(void) { return lchown(path, (uid_t)-1, (gid_t)-1); }
static int64_t fchown_neg(void) { return fchown(-1, 0, 0); }
static int64_t fchown_zero(void) { return fchown(0, 5, 5); }
/* Expected to make no call and return 0, whatever the descriptor and times. */
static int64_t utimensat_any(void) { return utimensat(-5, 0, 0, 0); }
/* grantpt makes no call either: -1 fails with errno 9, and any other descriptor returns 0. */
static int64_t grantpt_neg(void) { return grantpt(-1); }
static int64_t grantpt_fd(void) { return grantpt(3); }
/* The row expects flags 0x102 (O_RDWR | O_NOCTTY) and the default mode slot of 420 for any path. */
static int64_t openpt(void) { return posix_openpt(O_RDWR | O_NOCTTY); }
static int64_t do_unlockpt(void) { return unlockpt(7); }
/* ptsname returns a pointer, cast here; when its TIOCGPTN ioctl fails the row expects null with
   errno 25. */
static int64_t ptsname_fails(void) { return (int64_t)ptsname(7); }
static int64_t ioctl_ptn(void) { return ioctl(3, TIOCGPTN, &ptn); }
static int64_t do_getdents(void) { return getdents(3, (struct dirent*)dents, sizeof dents); }
/* At the end of the stream the row expects a null result with errno untouched. */
static int64_t readdir_refill(void) { return (int64_t)readdir(&hand); }
/* Opening with O_DIRECTORY (0x10000) fails, so the row expects a null DIR and errno 2. */
static int64_t opendir_fails(void) { return (int64_t)opendir(path); }
/* Returns 1 for a non-null DIR so the row can compare a fixed value; closedir_fails then expects a
   close of descriptor 8 and passes on its failure, errno 5. */
static int64_t opendir_ok(void) {
    opened = opendir(path);
    return opened != 0;
}
static int64_t closedir_fails(void) { return closedir(opened); }
/* The time-out -1 must reach the kernel sign-extended to 64 bits. */
static int64_t poll_forever(void) { return poll(pfd, 2, -1); }
static int64_t select_plain(void) { return select(4, &rs, 0, 0, 0); }
static int64_t select_all(void) { return select(1, &rs, &rs, &rs, &tv); }
/* Both pselect rows expect a non-null sixth argument: a record is passed even when the signal mask
   is null. */
static int64_t pselect_nomask(void) { return pselect(4, &rs, 0, 0, &ts, 0); }
static int64_t pselect_mask(void) { return pselect(4, &rs, 0, 0, 0, sigmask); }
/* Two rows script results above 2^31 and 2^32; for example 0x100000005 must come back whole, not
   as 5. */
static int64_t readv_big(void) { return readv(3, iov, 2); }
static int64_t writev_neg(void) { return writev(-1, iov, -1); }

/* In memory mode the allocator has no chunk yet, so opendir's allocation must mmap; the row
   scripts that to fail, and opendir must close descriptor 5 and return null with ENOMEM (12). */
static int64_t opendir_nomem(void) { return (int64_t)opendir(path); }
/* The offset 4096 is passed as is; the scripted -12 must become MAP_FAILED with errno 12. */
static int64_t mmap_offset(void) { return (int64_t)mmap(0, 8192, PROT_READ, MAP_PRIVATE, -1, 4096); }
/* The rows script -4096 and 0x8000000000000000; both must be returned as addresses, not read as
   errors. */
static int64_t mmap_anon(void) { return (int64_t)mmap(page, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0); }
static int64_t do_munmap(void) { return munmap(page, 4096); }
static int64_t do_mprotect(void) { return mprotect(page, 4096, PROT_READ | PROT_WRITE); }
/* Without MREMAP_FIXED the row expects the fifth argument to be 0, not the 0xdead000 given. */
static int64_t mremap_move(void) { return (int64_t)mremap(page, 4096, 8192, MREMAP_MAYMOVE, (void*)0xdead000); }
/* With MREMAP_FIXED the flags are 3 and the new address must be passed through. */
static int64_t mremap_fixed(void) { return (int64_t)mremap(page, 4096, 8192, MREMAP_MAYMOVE | MREMAP_FIXED, (void*)0x40000000); }
static int64_t do_mincore(void) { return mincore(page, 4096, vec); }

static void files(void) {
    /* The addresses these rows expect as arguments, computed once for the whole table. */
    const uint64_t path_p = P(path), st_p = P(&st);
    /* The rows must stay in step with marshal_files.answers, which scripts the kernel's results in
       row order; each row lists the calls its wrapper must make, in order, and the result and
       errno it must end with. */
    const struct row rows[] = {
        {"allocator maps its first chunk", warm_up, {{SYS_MMAP, {ANY, ANY, ANY, ANY, ANY, ANY}}}, 0, SAME_ERRNO},
        {"open flags 0: mode slot 0644", open_plain, {{SYS_OPEN, {path_p, 0, 420}}}, 3, SAME_ERRNO},
        {"open O_CREAT reads the mode", open_create, {{SYS_OPEN, {path_p, 0x41, 0600}}}, -1, 13},
        {"open O_TMPFILE reads no mode; -4096 is no error", open_tmpfile, {{SYS_OPEN, {path_p, 0x410002, 420}}}, -4096, SAME_ERRNO},
        {"creat", do_creat, {{SYS_OPEN, {path_p, 0x241, 0755}}}, 4, SAME_ERRNO},
        {"openat AT_FDCWD sign-extended", openat_cwd, {{SYS_OPENAT, {NEG(-100), path_p, 0, 420}}}, 5, SAME_ERRNO},
        {"openat O_CREAT", openat_create, {{SYS_OPENAT, {5, path_p, 0x42, 0640}}}, 5, SAME_ERRNO},
        {"stat", do_stat, {{SYS_STAT, {path_p, st_p}}}, 0, SAME_ERRNO},
        {"lstat", do_lstat, {{SYS_LSTAT, {path_p, st_p}}}, -1, 2},
        {"fstat -1", fstat_neg, {{SYS_FSTAT, {NEG(-1), st_p}}}, -1, 9},
        {"fstatat", do_fstatat, {{SYS_NEWFSTATAT, {NEG(-100), path_p, st_p, 0x100}}}, 0, SAME_ERRNO},
        {"mkdir", do_mkdir, {{SYS_MKDIR, {path_p, 0750}}}, 0, SAME_ERRNO},
        {"mkdirat", do_mkdirat, {{SYS_MKDIRAT, {NEG(-100), path_p, 0700}}}, -1, 17},
        {"chmod", do_chmod, {{SYS_CHMOD, {path_p, 04755}}}, 0, SAME_ERRNO},
        {"fchmod", do_fchmod, {{SYS_FCHMOD, {3, 0600}}}, 0, SAME_ERRNO},
        {"ftruncate 2^40", do_ftruncate, {{SYS_FTRUNCATE, {3, (uint64_t)1 << 40}}}, 0, SAME_ERRNO},
        {"truncate keeps its errno across a failing close", truncate_10, {{SYS_OPEN, {path_p, 1, 420}}, {SYS_FTRUNCATE, {6, 10}}, {SYS_CLOSE, {6}}}, -1, 27},
        {"truncate of a path that cannot be opened closes nothing", truncate_7, {{SYS_OPEN, {path_p, 1, 420}}}, -1, 2},
        {"truncate success: errno is the close's", truncate_10, {{SYS_OPEN, {path_p, 1, 420}}, {SYS_FTRUNCATE, {6, 10}}, {SYS_CLOSE, {6}}}, 0, 5},
        {"chown null path", chown_null, {{0}}, -1, 22},
        {"chown", chown_path, {{0}}, 0, SAME_ERRNO},
        {"lchown null path", lchown_null, {{0}}, -1, 22},
        {"lchown", lchown_path, {{0}}, 0, SAME_ERRNO},
        {"fchown -1", fchown_neg, {{0}}, -1, 9},
        {"fchown 0", fchown_zero, {{0}}, 0, SAME_ERRNO},
        {"utimensat", utimensat_any, {{0}}, 0, SAME_ERRNO},
        {"grantpt -1", grantpt_neg, {{0}}, -1, 9},
        {"grantpt", grantpt_fd, {{0}}, 0, SAME_ERRNO},
        {"posix_openpt: no mode read", openpt, {{SYS_OPEN, {ANY, 0x102, 420}}}, 7, SAME_ERRNO},
        {"unlockpt", do_unlockpt, {{SYS_IOCTL, {7, 0x40045431, ANY}}}, 0, SAME_ERRNO},
        {"ptsname failing ioctl", ptsname_fails, {{SYS_IOCTL, {7, 0x80045430, ANY}}}, 0, 25},
        {"ioctl passes the address", ioctl_ptn, {{SYS_IOCTL, {3, 0x80045430, P(&ptn)}}}, 0, SAME_ERRNO},
        {"getdents", do_getdents, {{SYS_GETDENTS, {3, P(dents), 4096}}}, 48, SAME_ERRNO},
        {"readdir refills with 4096; end keeps errno", readdir_refill, {{SYS_GETDENTS, {9, P(hand.buf), 4096}}}, 0, SAME_ERRNO},
        {"opendir of a path that cannot be opened", opendir_fails, {{SYS_OPEN, {path_p, 0x10000, 420}}}, 0, 2},
        {"opendir", opendir_ok, {{SYS_OPEN, {path_p, 0x10000, 420}}}, 1, SAME_ERRNO},
        {"closedir passes close's failure", closedir_fails, {{SYS_CLOSE, {8}}}, -1, 5},
        {"poll -1", poll_forever, {{SYS_POLL, {P(pfd), 2, NEG(-1)}}}, 1, SAME_ERRNO},
        {"select null time-out", select_plain, {{SYS_SELECT, {4, P(&rs), 0, 0, 0, 0}}}, 1, SAME_ERRNO},
        {"select all sets", select_all, {{SYS_SELECT, {1, P(&rs), P(&rs), P(&rs), P(&tv), 0}}}, 1, SAME_ERRNO},
        {"pselect without mask: record still passed", pselect_nomask, {{SYS_PSELECT6, {4, P(&rs), 0, 0, P(&ts), NONZERO}}}, 2, SAME_ERRNO},
        {"pselect with mask", pselect_mask, {{SYS_PSELECT6, {4, P(&rs), 0, 0, 0, NONZERO}}}, 2, SAME_ERRNO},
        {"readv above 2^31 whole", readv_big, {{SYS_READV, {3, P(iov), 2}}}, 0x80000001L, SAME_ERRNO},
        {"readv above 2^32 whole", readv_big, {{SYS_READV, {3, P(iov), 2}}}, 0x100000005L, SAME_ERRNO},
        {"writev -1 and count -1 sign-extended", writev_neg, {{SYS_WRITEV, {NEG(-1), P(iov), NEG(-1)}}}, -1, 9},
    };
    marshal_rows(rows, sizeof rows / sizeof rows[0]);
}

static void memory(void) {
    const uint64_t page_p = P(page);
    /* The rows must stay in step with marshal_memory.answers in the same way. */
    const struct row rows[] = {
        {"opendir: close, then ENOMEM", opendir_nomem, {{SYS_OPEN, {P(path), 0x10000, 420}}, {SYS_MMAP, {0, ANY, 3, 0x22, NEG(-1), 0}}, {SYS_CLOSE, {5}}}, 0, 12},
        {"mmap fd -1 offset 4096; -12 fails", mmap_offset, {{SYS_MMAP, {0, 8192, 1, 2, NEG(-1), 4096}}}, -1, 12},
        {"mmap result -4096 is an address", mmap_anon, {{SYS_MMAP, {page_p, 4096, 3, 0x22, NEG(-1), 0}}}, -4096, SAME_ERRNO},
        {"mmap high address is no error", mmap_anon, {{SYS_MMAP, {page_p, 4096, 3, 0x22, NEG(-1), 0}}}, (int64_t)0x8000000000000000UL, SAME_ERRNO},
        {"munmap", do_munmap, {{SYS_MUNMAP, {page_p, 4096}}}, -1, 22},
        {"mprotect", do_mprotect, {{SYS_MPROTECT, {page_p, 4096, 3}}}, 0, SAME_ERRNO},
        {"mremap may-move: no new address read", mremap_move, {{SYS_MREMAP, {page_p, 4096, 8192, 1, 0}}}, 0x7000, SAME_ERRNO},
        {"mremap fixed passes the new address", mremap_fixed, {{SYS_MREMAP, {page_p, 4096, 8192, 3, 0x40000000}}}, -1, 22},
        {"mincore", do_mincore, {{SYS_MINCORE, {page_p, 4096, P(vec)}}}, -1, 12},
    };
    marshal_rows(rows, sizeof rows / sizeof rows[0]);
}

int main(int argc, char** argv, char** envp) {
    marshal_begin("linux");
    /* Any first argument starting with 'm' selects the memory rows; "files", any other argument,
       or none runs the file rows. */
    if (argc > 1 && argv[1][0] == 'm') memory();
    else files();
    return check_done();
}
