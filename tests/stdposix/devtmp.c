/* The program's /dev and /tmp, whatever the root holds: the devices behave
 * as Linux's, /tmp is writable and empty at the start, and nothing in it
 * leads out of it. */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(void) {
    FILE* f = fopen("/dev/null", "w");
    /* Prints 1 only when the open, the write and the close all succeed; what goes to /dev/null is
       discarded. */
    printf("null: %d\n", f && fputs("gone", f) >= 0 && fclose(f) == 0);
    f = fopen("/dev/null", "r");
    /* A read of /dev/null meets end of file at once, so fgetc gives EOF; -2 marks an open that
       failed. */
    printf("null reads: %d\n", f ? fgetc(f) : -2);
    f = fopen("/dev/full", "w");
    /* Unbuffered, so fputs hands the byte to the device itself, and the failure and its errno show
       in this call rather than at a later flush. */
    setvbuf(f, NULL, _IONBF, 0);
    printf("full: %d %s\n", fputs("x", f), strerror(errno));
    char b[8];
    /* Nonzero filler: b[0] | b[7] is 0 only if the read overwrote both ends with zeros. */
    memset(b, 1, sizeof b);
    int fd = open("/dev/zero", O_RDONLY);
    printf("zero: %ld %d\n", (long)read(fd, b, sizeof b), b[0] | b[7]);
    /* Only the counts are printed, since the bytes differ from run to run. */
    printf("random: %ld %ld\n", (long)read(open("/dev/urandom", O_RDONLY), b, 8),
           (long)read(open("/dev/random", O_RDONLY), b, 8));
    struct stat st;
    printf("device: %d\n", stat("/dev/null", &st) == 0 && S_ISCHR(st.st_mode));
    printf("other device: %d %s\n", open("/dev/sda", O_RDONLY), strerror(errno));

    DIR* d = opendir("/tmp");
    int n = 0;
    while (d && readdir(d)) n++;
    printf("tmp at start: %d entries\n", n);
    f = fopen("/tmp/note.txt", "w");
    printf("write: %d\n", f && fputs("kept for the run", f) >= 0 && fclose(f) == 0);
    printf("mkdir: %d\n", mkdir("/tmp/sub", 0700));
    printf("rename: %d\n", rename("/tmp/note.txt", "/tmp/sub/note.txt"));
    char line[64] = "";
    f = fopen("//tmp/./sub/../sub/note.txt", "r");
    printf("read back: %s\n", f && fgets(line, sizeof line, f) ? line : "(none)");
    printf("out of it: %d\n", fopen("/tmp/../../../../../etc/passwd", "r") != NULL);
    chdir("/tmp/sub");
    printf("relative: %d\n", access("note.txt", R_OK));
    char name[] = "/tmp/fileXXXXXX";
    printf("mkstemp: %d\n", mkstemp(name) >= 3);
    f = fopen("/tmp/left.txt", "w");
    fputs("left for the end of the run to remove", f);
    fclose(f);
    printf("ok\n");
    return 0;
}
