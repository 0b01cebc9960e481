/* readdir on streams whose buffer is filled by hand (DIR's layout is public):
 * buffering, refills, the end, and every malformed record it must refuse
 * rather than read past the stream's buffer. The refills' results are scripted
 * with --answer 78=48,0,5000,-5 in the order of the rows. */
#include <dirent.h>
#include <errno.h>
#include <string.h>
#include "../common/check.h"

#define END ""       /* null result, errno untouched */
#define BAD "EINVAL" /* null result, errno EINVAL, stream stays put */
#define EIO_ "EIO"   /* null result, errno EIO (a failing refill) */

struct rec {
    int at;     /* offset in buf */
    int reclen; /* -1: leave the record out */
    const char* name;
};

struct row {
    const char* what;
    int pos, len;
    struct rec recs[3];
    const char* results[4]; /* names handed out, or END, BAD or EIO_; null ends */
    int final_pos;
};

static DIR d;

/* A record as call 78 writes it; the name is copied without its terminator
 * when it fills the record (for the unterminated case). */
static void put(const struct rec* r) {
    char* p = d.buf + r->at;
    int i, n = (int)strlen(r->name);
    for (i = 0; i < 8; i++) p[i] = (char)(100 + r->at + i); /* d_ino */
    p[16] = (char)(r->reclen & 0xff);
    p[17] = (char)(r->reclen >> 8);
    p[18] = 8; /* DT_REG */
    for (i = 0; i < n && r->at + 19 + i < (int)sizeof d.buf; i++) p[19 + i] = r->name[i];
    if (r->at + 19 + n < (int)sizeof d.buf && 19 + n < r->reclen) p[19 + n] = 0;
}

static const struct row rows[] = {
    {"two records, then the end (refills 48, then 0)", 0, 0, {{0, 24, "a"}, {24, 24, "bc"}, {0, -1, ""}}, {"a", "bc", END, 0}, 48},
    {"record of length 0", 0, 24, {{0, 0, "x"}, {0, -1, ""}}, {BAD, BAD, 0}, 0},
    {"record past the valid bytes", 0, 40, {{0, 48, "x"}, {0, -1, ""}}, {BAD, 0}, 0},
    {"record too short for its header and a name", 0, 24, {{0, 20, ""}, {0, -1, ""}}, {BAD, 0}, 0},
    {"valid bytes too few for a header", 0, 12, {{0, 24, "x"}, {0, -1, ""}}, {BAD, 0}, 0},
    {"name without terminator in its record", 0, 24, {{0, 24, "abcde"}, {0, -1, ""}}, {BAD, 0}, 0},
    {"name ending on the record's last byte", 0, 24, {{0, 24, "abcd"}, {0, -1, ""}}, {"abcd", 0}, 24},
    {"bad record after a good one", 0, 48, {{0, 24, "ok"}, {24, 0, "x"}, {0, -1, ""}}, {"ok", BAD, BAD, 0}, 24},
    {"record at the very end of the buffer", 4072, 4096, {{4072, 24, "z"}, {0, -1, ""}}, {"z", 0}, 4096},
    {"header crossing the end of the buffer", 4090, 4096, {{0, -1, ""}}, {BAD, 0}, 4090},
    {"refill larger than the buffer (5000)", 0, 0, {{0, 24, "a"}, {0, -1, ""}}, {BAD, 0}, 0},
    {"failing refill (-5)", 0, 0, {{0, -1, ""}}, {EIO_, 0}, 0},
};

int main(int argc, char** argv, char** envp) {
    unsigned i, k;
    for (i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        const struct row* r = &rows[i];
        memset(&d, 0x55, sizeof d);
        d.fd = 9;
        d.pos = r->pos;
        d.len = r->len;
        for (k = 0; k < 3 && r->recs[k].reclen >= 0; k++) put(&r->recs[k]);
        for (k = 0; k < 4 && r->results[k]; k++) {
            const char* want = r->results[k];
            errno = 77;
            struct dirent* e = readdir(&d);
            if (!strcmp(want, END)) {
                check_true(r->what, e == 0 && errno == 77);
            } else if (!strcmp(want, BAD) || !strcmp(want, EIO_)) {
                check_true(r->what, e == 0);
                check_u64(r->what, (uint64_t)errno, !strcmp(want, BAD) ? EINVAL : EIO);
            } else {
                check_true(r->what, e != 0 && (char*)e >= d.buf && (char*)e < d.buf + sizeof d.buf);
                if (!e) continue;
                check_str(r->what, e->d_name, want);
                check_u64(r->what, e->d_type, 8);
            }
        }
        check_u64(r->what, (uint64_t)d.pos, (uint64_t)r->final_pos);
    }
    errno = 0;
    check_true("readdir(NULL)", readdir(0) == 0 && errno == EINVAL);
    errno = 0;
    check_true("closedir(NULL)", closedir(0) == -1 && errno == EINVAL);
    return check_done();
}
