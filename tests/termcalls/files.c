/* Native files for real, in a scratch root that holds /keep.txt ("keep"):
 * a table of calls and their results (failures leave things as they were),
 * then whole-file opening, folder listing and bad pointers. The checker
 * looks at the root on disk afterwards. With the argument "limit": one write
 * past the file-size limit, which must leave /big.txt untouched. */
#include <termcalls.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include "../common/check.h"

/* Failures come back as the errno value negated in an unsigned 64-bit result, so ERR(2) is 2^64 -
   2; a success is 0 or a count. */
#define ERR(e) ((uint64_t) - (e))

enum { MKDIR,
       RMDIR,
       CREATE,
       DELETE,
       RENAME,
       WRITE,
       READ };

/* Rows run in order and each sees what earlier rows left: the read at offset 0 gives "HELLO world"
   because the 5-byte write over the 11-byte file replaced only its start. For READ, size is the
   room offered and want is the count that must come back. */
static const struct {
    int op;
    const char* path;
    const char* data; /* RENAME: the new name; WRITE: what to write; READ: what must come back */
    uint64_t size, offset;
    uint64_t want;
} steps[] = {
    {MKDIR, "/d", 0, 0, 0, 0},
    {MKDIR, "/d", 0, 0, 0, ERR(EEXIST)},
    {MKDIR, "/none/x", 0, 0, 0, ERR(ENOENT)},
    {CREATE, "/d/a.txt", 0, 0, 0, 0},
    {CREATE, "/d/a.txt", 0, 0, 0, ERR(EEXIST)},
    {CREATE, "/keep.txt", 0, 0, 0, ERR(EEXIST)}, /* never emptied */
    {WRITE, "/d/a.txt", "hello world", 11, 0, 11},
    {WRITE, "/d/a.txt", "HELLO", 5, 0, 5},
    {READ, "/d/a.txt", "HELLO world", 64, 0, 11},
    {READ, "/d/a.txt", "world", 5, 6, 5},
    {READ, "/d/a.txt", "", 64, 11, 0},
    {READ, "/d/a.txt", "", 64, 1000, 0},
    {READ, "/d/a.txt", "", 0, 0, 0},
    {WRITE, "/d/a.txt", "!", 1, 13, 1}, /* past the end: the gap reads as zeros */
    {READ, "/d/a.txt", "HELLO world\0\0!", 64, 0, 14},
    {WRITE, "/d/missing.txt", "x", 1, 0, ERR(ENOENT)}, /* not created */
    {WRITE, "/d", "x", 1, 0, ERR(EISDIR)},
    {WRITE, "/d/a.txt", "xy", 2, 0x7fffffffffffffffULL, ERR(EFBIG)},
    {READ, "/d/missing.txt", "", 4, 0, ERR(ENOENT)},
    {READ, "/d/a.txt", "", 4, 0x8000000000000000ULL, ERR(EINVAL)},
    {RENAME, "/d/a.txt", "/d/b.txt", 0, 0, 0},
    {CREATE, "/d/c.txt", 0, 0, 0, 0},
    {RENAME, "/d/b.txt", "/d/c.txt", 0, 0, ERR(EEXIST)}, /* never replaced */
    {READ, "/d/b.txt", "HELLO world\0\0!", 64, 0, 14},
    {RENAME, "/d/none", "/d/z", 0, 0, ERR(ENOENT)},
    {DELETE, "/d/c.txt", 0, 0, 0, 0},
    {DELETE, "/d/c.txt", 0, 0, 0, ERR(ENOENT)},
    {DELETE, "/d", 0, 0, 0, ERR(EISDIR)},
    {RMDIR, "/d", 0, 0, 0, ERR(ENOTEMPTY)},
    {MKDIR, "/d/sub", 0, 0, 0, 0},
    {RMDIR, "/d/b.txt", 0, 0, 0, ERR(ENOTDIR)},
    {CREATE, "/d/../../../escape.txt", 0, 0, 0, 0}, /* ".." stops at the root */
    {CREATE, "/e.txt", 0, 0, 0, 0},
};

/* Filled with '#' before each read so that bytes written past the count show; whole_files also
   passes its address as a record that was never handed out. */
static char readbuf[128];

static uint64_t step(int i) {
    switch (steps[i].op) {
    case MKDIR: return napi_Mkdir((WSTR)steps[i].path);
    case RMDIR: return napi_Rmdir((WSTR)steps[i].path);
    case CREATE: return napi_CreateFile((WSTR)steps[i].path);
    case DELETE: return napi_DeleteFile((WSTR)steps[i].path);
    case RENAME: return napi_RenameFile((WSTR)steps[i].path, (WSTR)steps[i].data);
    case WRITE: return napi_WriteFile((WSTR)steps[i].path, (char*)steps[i].data, steps[i].size, steps[i].offset);
    default: {
        uint64_t r;
        memset(readbuf, '#', sizeof readbuf);
        r = napi_ReadFile((WSTR)steps[i].path, readbuf, steps[i].size, steps[i].offset);
        /* Contents are compared only when the count is the expected one and leaves room for the
           guard byte; error results, being huge unsigned values, skip this. */
        if (r == steps[i].want && r < sizeof readbuf) {
            check_true(steps[i].path, memcmp(readbuf, steps[i].data, r) == 0);
            check_true("nothing read past the count", readbuf[r] == '#');
        }
        return r;
    }
    }
}

/* Indexed by the op values, so its order must follow the enum's. */
static const char* const op_names[] = {"mkdir", "rmdir", "create", "delete", "rename", "write", "read"};

static void table(void) {
    unsigned i;
    char what[128];
    for (i = 0; i < sizeof steps / sizeof steps[0]; i++) {
        snprintf(what, sizeof what, "row %u: %s %s", i, op_names[steps[i].op], steps[i].path);
        check_u64(what, step((int)i), steps[i].want);
    }
}

static void whole_files(void) {
    /* /d/b.txt is a.txt after the table's rename: 14 bytes with a two-zero gap. */
    NFILE* f = napi_OpenFile((WSTR) "/d/b.txt");
    check_true("open /d/b.txt", f != 0);
    if (f) {
        check_u64("length", f->length, 14);
        /* The buffer also holds a zero right after the last byte. */
        check_true("contents", memcmp(f->buffer, "HELLO world\0\0!", 14) == 0 && f->buffer[14] == 0);
        napi_CloseFile(f);
        /* A second close of the same record must answer EINVAL. */
        check_u64("closed twice", __nsys(SYS_CLOSEFILE, f), ERR(EINVAL));
    }
    f = napi_OpenFile((WSTR) "/e.txt");
    check_true("open an empty file", f && f->length == 0 && f->buffer[0] == 0);
    check_u64("close", __nsys(SYS_CLOSEFILE, f), 0);
    check_u64("close a record never handed out", __nsys(SYS_CLOSEFILE, readbuf), ERR(EINVAL));
    check_true("open a missing file", napi_OpenFile((WSTR) "/none.txt") == 0);
    check_true("open a folder", napi_OpenFile((WSTR) "/d") == 0);
}

static void listing(void) {
    /* Filled with '#' so that a record the call leaves alone still starts with '#'. */
    DirNode dir[4];
    UINT32 count = 0;
    memset(dir, '#', sizeof dir);
    /* count goes in as the room in dir and comes out as the number of entries: 2 here, b.txt and
       sub, since c.txt was deleted. */
    napi_SearchFile((WSTR) "/d", &count, dir);
    check_u64("capacity 0: the number of entries", count, 2);
    check_true("capacity 0: nothing written", dir[0].filename[0] == '#');

    count = 1;
    napi_SearchFile((WSTR) "/d", &count, dir);
    check_u64("capacity 1: one written", count, 1);
    /* With room for one, the entry written is the first by name: b.txt comes before sub. */
    check_str("capacity 1: the first by name", dir[0].filename, "b.txt");
    check_true("capacity 1: nothing past it", dir[1].filename[0] == '#');

    count = 4;
    check_u64("result: the number of entries",
              __nsys(SYS_SEARCHFILE, (uint64_t) "/d", &count, dir), 2);
    check_u64("count", count, 2);
    check_str("file name", dir[0].filename, "b.txt");
    check_u64("file length", dir[0].length, 14);
    check_u64("file type", dir[0].filetype, 1);
    check_str("folder name", dir[1].filename, "sub");
    check_u64("folder length", dir[1].length, 0);
    check_u64("folder type", dir[1].filetype, 2);
    check_true("nothing past the count", dir[2].filename[0] == '#');

    count = 4;
    check_u64("missing folder", __nsys(SYS_SEARCHFILE, (uint64_t) "/none", &count, dir),
              ERR(ENOENT));
    check_u64("missing folder: count 0", count, 0);
    count = 4;
    /* 16 serves as an address that cannot be used, for either pointer. */
    check_u64("bad record pointer", __nsys(SYS_SEARCHFILE, (uint64_t) "/d", &count, 16), ERR(EFAULT));
    check_u64("bad count pointer", __nsys(SYS_SEARCHFILE, (uint64_t) "/d", 16, dir), ERR(EFAULT));
}

static void bad_pointers(void) {
    check_u64("write from a bad buffer", napi_WriteFile((WSTR) "/d/b.txt", (char*)16, 4, 0), ERR(EFAULT));
    check_u64("read into a bad buffer", napi_ReadFile((WSTR) "/d/b.txt", (char*)16, 4, 0), ERR(EFAULT));
    check_u64("bad path", napi_Mkdir((WSTR)16), ERR(EFAULT));
    memset(readbuf, 0, sizeof readbuf);
    /* Still 14 bytes, so the rejected write changed nothing. */
    check_u64("unchanged after the bad write", napi_ReadFile((WSTR) "/d/b.txt", readbuf, 64, 0), 14);
    check_true("unchanged contents", memcmp(readbuf, "HELLO world\0\0!", 14) == 0);
}

/* Files go before folders, since a folder with anything in it answers ENOTEMPTY; /escape.txt stays
   for the checker. */
static void cleanup(void) {
    check_u64("delete b.txt", napi_DeleteFile((WSTR) "/d/b.txt"), 0);
    check_u64("rmdir sub", napi_Rmdir((WSTR) "/d/sub"), 0);
    check_u64("rmdir d", napi_Rmdir((WSTR) "/d"), 0);
    check_u64("delete e.txt", napi_DeleteFile((WSTR) "/e.txt"), 0);
}

int main(int argc, char** argv) {
    /* /big.txt is prepared outside this program; 200 bytes at offset 50 must be refused with
       EFBIG. */
    if (argc > 1 && !strcmp(argv[1], "limit")) {
        static char news[200];
        memset(news, 'n', sizeof news);
        check_u64("write past the size limit", napi_WriteFile((WSTR) "/big.txt", news, sizeof news, 50), ERR(EFBIG));
        return check_done();
    }
    /* Order matters: whole_files, listing and bad_pointers use /d/b.txt, /d/sub and /e.txt as the
       table leaves them, and cleanup removes them last. */
    table();
    whole_files();
    listing();
    bad_pointers();
    cleanup();
    return check_done();
}
