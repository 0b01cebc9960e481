/* Folders nested deeper than a host path can name (over 4 KiB from the host's
 * top): the *at calls still work from a descriptor of the deepest one, and a
 * path that would climb out of it is refused rather than resolved wrongly. */
#include "../common/check.h"
#include <nposix/fcntl.h>
#include <nposix/sys/stat.h>
#include <nposix/unistd.h>
#include <termcalls.h>

#define NAME "a-folder-name-of-fifty-characters-0123456789abcdef"

int main(void) {
    int dir = open("/", O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < 100; i++) { /* 100 x 51 bytes: past the host's 4096 */
        check_true("mkdirat", mkdirat(dir, NAME, 0755) == 0);
        int next = openat(dir, NAME, O_RDONLY | O_DIRECTORY);
        check_true("openat folder", next >= 0);
        close(dir);
        dir = next;
    }
    int f = openat(dir, "file", O_CREAT | O_WRONLY, 0644);
    check_true("create deep file", f >= 0);
    close(f);
    struct stat st;
    check_true("stat deep file", fstatat(dir, "file", &st, 0) == 0);
    check_true("mkdirat deep", mkdirat(dir, "sub", 0755) == 0);
    check_true("climb refused", openat(dir, "../" NAME "/file", O_RDONLY) == -1);
    close(dir);
    return check_done();
}
