/* What the POSIX surface of the standard environment answers, as a table:
 * each row is a call, its result and errno (0: not looked at). Wrong rows
 * are printed; "ok" ends the output when every row holds. Runs in a scratch
 * root (made folders and files go there). */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <dirent.h>
#include <dlfcn.h>
#include <endian.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <glob.h>
#include <libgen.h>
#include <malloc.h>
#include <math.h>
#include <poll.h>
#include <pwd.h>
#include <regex.h>
#include <setjmp.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <termios.h>
#include <threads.h>
#include <time.h>
#include <uchar.h>
#include <unistd.h>
#include <utime.h>

/* Runs the POSIX calls of the standard environment as rows of a table, with sections called in
   order from main. Each ROW or TEXT goes through row, which counts it in rows and, if it fails,
   counts it in wrong and prints it with its source line. The sections share state left in the
   scratch root: files ends with the working directory at "/" and leaves lines.txt, and directories
   makes /l there; umask, the signal mask and signal handlers also stay as each section leaves
   them. main prints the totals and exits with 1 if any row failed. */
static int rows, wrong;

/* A row holds when got equals want and, unless want_errno is 0, errno equals want_errno as well. */
static void row(int line, const char* what, long got, long want, int got_errno, int want_errno) {
    rows++;
    if (got == want && (!want_errno || got_errno == want_errno)) return;
    wrong++;
    printf("line %d: %s: %ld (errno %d %s), expected %ld (errno %d)\n", line, what, got, got_errno,
           strerror(got_errno), want, want_errno);
}

/* ROW(call, result, errno): errno is cleared before the call. */
#define ROW(call, want, want_errno)                      \
    do {                                                 \
        errno = 0;                                       \
        long got_ = (long)(call);                        \
        row(__LINE__, #call, got_, (long)(want), errno, want_errno); \
    } while (0)
/* TEXT(call, text): a call that gives a text. */
#define TEXT(call, want)                                                                 \
    do {                                                                                 \
        const char* got_ = (call);                                                       \
        row(__LINE__, #call " is \"" want "\"", got_ && !strcmp(got_, want), 1, errno, 0); \
    } while (0)

/* A file that cannot be made is reported but not counted, so the rows that use it show the failure
   instead. */
static void make(const char* path, const char* text) {
    FILE* f = fopen(path, "w");
    if (!f || fputs(text, f) < 0 || fclose(f)) printf("cannot make %s: %s\n", path, strerror(errno));
}

static void files(void) {
    char buf[256];
    /* The scratch root starts as the working directory, so "d" is "/d", as the getcwd row after
       chdir("..") expects. */
    ROW(mkdir("d", 0755), 0, 0);
    ROW(chdir("d"), 0, 0);
    TEXT(getcwd(buf, sizeof buf), "/d");
    make("f", "two\nlines\n");
    ROW(access("/d/f", F_OK), 0, 0);
    ROW(access("f", R_OK | W_OK), 0, 0);
    /* A file made by fopen has no execute permission, so X_OK fails with EACCES. */
    ROW(access("/d/f", X_OK), -1, EACCES);
    ROW(access("/none", F_OK), -1, ENOENT);
    ROW(chdir("f"), -1, ENOTDIR);
    ROW(chdir("/none"), -1, ENOENT);
    /* Two bytes cannot hold "/d" and its NUL, so getcwd fails with ERANGE. */
    ROW(getcwd(buf, 2) == NULL, 1, ERANGE);
    ROW(chdir(".."), 0, 0);
    TEXT(getcwd(buf, sizeof buf), "/");
    TEXT(realpath("/d/../d/./f", buf), "/d/f");
    TEXT(realpath("d//f", buf), "/d/f");
    ROW(realpath("/d/none", buf) == NULL, 1, ENOENT);
    ROW(realpath("/d/f/x", buf) == NULL, 1, ENOTDIR);
    /* /d/f exists but is not a symbolic link, hence EINVAL rather than ENOENT. */
    ROW(readlink("/d/f", buf, sizeof buf), -1, EINVAL);
    ROW(readlink("/none", buf, sizeof buf), -1, ENOENT);
    ROW(utime("/d/f", NULL), -1, ENOSYS);
    ROW(utime("/none", NULL), -1, ENOENT);
    ROW(rmdir("/d"), -1, ENOTEMPTY);
    make("/d/g", "");
    /* The environment refuses to replace an existing target, so g is made first to provoke EEXIST. */
    ROW(rename("/d/f", "/d/g"), -1, EEXIST);
    ROW(remove("/d/g"), 0, 0);
    /* umask returns the previous mask: the first call shows the starting 022, and the second puts
       022 back and returns 077. */
    ROW(umask(077), 022, 0);
    ROW(umask(022), 077, 0);

    /* Descriptors: what the system has and what it answers without. */
    int fd = open("/d/f", O_RDWR);
    /* Descriptors 0 to 2 are the standard streams, so a newly opened file gets at least 3. */
    ROW(fd >= 3, 1, 0);
    ROW(ftruncate(fd, 3), 0, 0);
    struct stat st;
    ROW(fstat(fd, &st) == 0 && st.st_size == 3, 1, 0);
    ROW(fsync(fd), 0, 0);
    ROW(fsync(99), -1, EBADF);
    /* The descriptor is checked before the call is refused, so a valid one gives ENOSYS and 99
       gives EBADF; dup2 onto itself simply returns fd. */
    ROW(dup(fd), -1, ENOSYS);
    ROW(dup(99), -1, EBADF);
    ROW(dup2(fd, fd), fd, 0);
    int p[2];
    ROW(pipe(p), -1, ENOSYS);
    /* Descriptors here already report close-on-exec. */
    ROW(fcntl(fd, F_GETFD), FD_CLOEXEC, 0);
    ROW(fcntl(fd, F_SETFD, FD_CLOEXEC), 0, 0);
    ROW(fcntl(fd, F_GETFL), -1, ENOSYS);
    ROW(fcntl(99, F_GETFD), -1, EBADF);
    struct winsize ws;
    ROW(ioctl(fd, TIOCGWINSZ, &ws), -1, ENOTTY);
    struct termios t;
    ROW(tcgetattr(fd, &t), -1, ENOTTY);
    ROW(isatty(fd), 0, ENOTTY);
    struct pollfd pf = {fd, POLLIN, 0};
    /* A regular file is always readable, so poll reports 1 ready entry with POLLIN and select
       counts 1 descriptor; a negative count is EINVAL. */
    ROW(poll(&pf, 1, 0), 1, 0);
    ROW(pf.revents & POLLIN, POLLIN, 0);
    fd_set in;
    FD_ZERO(&in);
    FD_SET(fd, &in);
    struct timeval zero = {0, 0};
    ROW(select(fd + 1, &in, NULL, NULL, &zero), 1, 0);
    ROW(select(-1, NULL, NULL, NULL, &zero), -1, EINVAL);
    ROW(close(fd), 0, 0);
    /* The file must go before its folder; the second rmdir finds nothing. */
    ROW(unlink("/d/f"), 0, 0);
    ROW(rmdir("/d"), 0, 0);
    ROW(rmdir("/d"), -1, ENOENT);

    /* Lines of a stream. */
    make("lines.txt", "first\nsecond line\nlast,a,b");
    FILE* f = fopen("lines.txt", "r");
    char* line = NULL;
    size_t size = 0;
    /* getline counts the newline: "first\n" is 6 and "second line\n" is 12; getdelim stops after
       the comma, giving "last," as 5. The buffer is grown and reused across the calls and freed
       once at the end. */
    ROW(getline(&line, &size, f), 6, 0);
    TEXT(line, "first\n");
    ROW(getline(&line, &size, f), 12, 0);
    ROW(getdelim(&line, &size, ',', f), 5, 0);
    TEXT(line, "last,");
    ROW(getline(NULL, &size, f), -1, EINVAL);
    flockfile(f);
    /* Stream locks are recursive, so the thread that already holds the lock succeeds with
       ftrylockfile. */
    ROW(ftrylockfile(f), 0, 0);
    funlockfile(f);
    fclose(f);
    free(line);
    /* Mode "r" is valid, so popen fails with ENOSYS; "x" is EINVAL; and stdin never came from
       popen, hence ECHILD. */
    ROW(popen("ls", "r") == NULL, 1, ENOSYS);
    ROW(popen("ls", "x") == NULL, 1, EINVAL);
    ROW(pclose(stdin), -1, ECHILD);
}

static void directories(void) {
    mkdir("l", 0755);
    make("l/b.txt", "");
    make("l/a.txt", "");
    make("l/c.md", "");
    DIR* d = opendir("/l");
    ROW(d != NULL, 1, 0);
    int names = 0, dots = 0;
    struct dirent* e;
    errno = 0;
    while ((e = readdir(d))) {
        if (e->d_name[0] == '.') dots++;
        else names++;
    }
    ROW(errno, 0, 0);
    /* Three files plus "." and ".." give 3 × 10 + 2 = 32. */
    ROW(names * 10 + dots, 32, 0);
    rewinddir(d);
    ROW(readdir(d) != NULL, 1, 0);
    ROW(closedir(d), 0, 0);
    ROW(opendir("/l/a.txt") == NULL, 1, ENOTDIR);
    ROW(opendir("/none") == NULL, 1, ENOENT);
    struct dirent** list;
    /* alphasort puts "." and ".." first, so the three files follow at indices 2 to 4; the caller
       frees each entry and then the list. */
    ROW(scandir("l", &list, NULL, alphasort), 5, 0);
    TEXT(list[2]->d_name, "a.txt");
    TEXT(list[4]->d_name, "c.md");
    for (int i = 0; i < 5; i++) free(list[i]);
    free(list);

    glob_t g;
    /* glob sorts its matches, so a.txt comes before b.txt and c.md is not matched. */
    ROW(glob("/l/*.txt", 0, NULL, &g), 0, 0);
    ROW(g.gl_pathc, 2, 0);
    TEXT(g.gl_pathv[0], "/l/a.txt");
    TEXT(g.gl_pathv[1], "/l/b.txt");
    globfree(&g);
    ROW(glob("/l/*.none", 0, NULL, &g), GLOB_NOMATCH, 0);
    /* With GLOB_NOCHECK an unmatched pattern is returned as its own single result. */
    ROW(glob("/l/*.none", GLOB_NOCHECK, NULL, &g), 0, 0);
    TEXT(g.gl_pathv[0], "/l/*.none");
    globfree(&g);
}

static void patterns(void) {
    char path1[] = "/a/b/", path2[] = "/a/b", path3[] = "x";
    /* basename and dirname may write into their argument, hence the writable arrays; the trailing
       slash is dropped, giving "b". */
    TEXT(basename(path1), "b");
    TEXT(dirname(path2), "/a");
    TEXT(dirname(path3), ".");
    ROW(fnmatch("*.c", "x.c", 0), 0, 0);
    /* FNM_PATHNAME keeps * from crossing '/', and FNM_PERIOD requires a leading dot to be matched
       explicitly. */
    ROW(fnmatch("*.c", "a/x.c", FNM_PATHNAME), FNM_NOMATCH, 0);
    ROW(fnmatch("[a-c]?", "bz", 0), 0, 0);
    ROW(fnmatch("*", ".hidden", FNM_PERIOD), FNM_NOMATCH, 0);

    regex_t re;
    regmatch_t m[3];
    ROW(regcomp(&re, "([a-z]+)-([0-9]+)", REG_EXTENDED), 0, 0);
    ROW(re.re_nsub, 2, 0);
    ROW(regexec(&re, "see ab-12!", 3, m, 0), 0, 0);
    /* "ab-12" starts at 4 and ends before 9, giving 409; group 2, "12", spans 7 to 9, giving 709. */
    ROW(m[0].rm_so * 100 + m[0].rm_eo, 409, 0);
    ROW(m[2].rm_so * 100 + m[2].rm_eo, 709, 0);
    ROW(regexec(&re, "no match", 3, m, 0), REG_NOMATCH, 0);
    regfree(&re);
    /* The basic syntax needs escaped braces for an interval; "caab" contains "aa". */
    ROW(regcomp(&re, "a\\{2\\}", 0), 0, 0);
    ROW(regexec(&re, "caab", 0, NULL, 0), 0, 0);
    regfree(&re);
    ROW(regcomp(&re, "(", REG_EXTENDED), REG_EPAREN, 0);
    char msg[64];
    /* regerror returns the size needed including the NUL, so any real message gives more than 1. */
    ROW(regerror(REG_EPAREN, &re, msg, sizeof msg) > 1, 1, 0);
}

static volatile int caught, caught_signo;
static void on_signal(int sig, siginfo_t* info, void* context) {
    (void)context;
    caught++;
    /* With SA_SIGINFO, info must name the same signal; -1 records a mismatch. */
    caught_signo = sig == info->si_signo ? sig : -1;
}
static void plain(int sig) {
    (void)sig;
    caught += 10;
}

static void signals(void) {
    sigset_t s, now;
    ROW(sigemptyset(&s), 0, 0);
    ROW(sigaddset(&s, SIGUSR1), 0, 0);
    ROW(sigismember(&s, SIGUSR1), 1, 0);
    ROW(sigismember(&s, SIGUSR2), 0, 0);
    /* 0 and NSIG are both outside the valid signal numbers. */
    ROW(sigaddset(&s, 0), -1, EINVAL);
    ROW(sigaddset(&s, NSIG), -1, EINVAL);

    struct sigaction act;
    memset(&act, 0, sizeof act);
    act.sa_sigaction = on_signal;
    act.sa_flags = SA_SIGINFO;
    ROW(sigaction(SIGUSR1, &act, NULL), 0, 0);
    ROW(raise(SIGUSR1), 0, 0);
    ROW(caught * 100 + caught_signo, 100 + SIGUSR1, 0);
    ROW(sigprocmask(SIG_BLOCK, &s, NULL), 0, 0);
    /* While SIGUSR1 is blocked, raise only marks it pending; unblocking delivers it before
       sigprocmask returns, so caught goes from 1 to 2. */
    ROW(raise(SIGUSR1), 0, 0);
    ROW(caught, 1, 0);
    ROW(sigpending(&now) == 0 && sigismember(&now, SIGUSR1), 1, 0);
    ROW(sigprocmask(SIG_UNBLOCK, &s, NULL), 0, 0);
    ROW(caught, 2, 0);
    ROW(sigprocmask(99, &s, NULL), -1, EINVAL);
    /* SIGKILL cannot be caught, whether through sigaction or signal. */
    ROW(sigaction(SIGKILL, &act, NULL), -1, EINVAL);
    ROW(signal(SIGKILL, plain) == SIG_ERR, 1, EINVAL);

    act.sa_handler = plain;
    /* SA_RESETHAND lets plain run once (2 + 10 = 12) and then puts back SIG_DFL, which signal
       returns as the old handler. */
    act.sa_flags = SA_RESETHAND;
    sigaction(SIGUSR2, &act, NULL);
    raise(SIGUSR2);
    struct sigaction after;
    sigaction(SIGUSR2, NULL, &after);
    ROW(caught, 12, 0);
    ROW(after.sa_handler == SIG_DFL, 1, 0);
    ROW(signal(SIGUSR2, SIG_IGN) == SIG_DFL, 1, 0);
    /* With SIG_IGN in place, raise and kill on this process succeed without running a handler. */
    ROW(raise(SIGUSR2), 0, 0);
    ROW(kill(getpid(), SIGUSR2), 0, 0);
    sigemptyset(&now);
    ROW(sigsuspend(&now), -1, ENOSYS);

    /* sigsetjmp with the mask kept: the jump puts the saved mask back. */
    static sigjmp_buf env;
    sigset_t empty;
    sigemptyset(&empty);
    sigprocmask(SIG_SETMASK, &empty, NULL);
    volatile int jumped = 0;
    /* A nonzero savemask makes siglongjmp restore the empty mask saved here, so SIGUSR1 is no
       longer blocked afterwards: 1 × 10 + 0 = 10. jumped is volatile so that its value survives
       the jump. */
    if (sigsetjmp(env, 1) == 0) {
        sigprocmask(SIG_BLOCK, &s, NULL);
        siglongjmp(env, 1);
    } else {
        jumped = 1;
    }
    sigprocmask(SIG_SETMASK, NULL, &now);
    ROW(jumped * 10 + sigismember(&now, SIGUSR1), 10, 0);
    static jmp_buf plain_env;
    /* _setjmp and _longjmp leave the signal mask alone; only the value 7 is checked. */
    volatile int value = _setjmp(plain_env);
    if (value == 0) _longjmp(plain_env, 7);
    ROW(value, 7, 0);
}

static void numbers(void) {
    struct tm tm = {0};
    /* tm_year counts from 1900 and tm_mon from 0; year 99 with month 14 normalises to the same
       instant, and timegm writes the normalised fields back, so year × 100 + month reads 10002. */
    tm.tm_year = 100, tm.tm_mon = 2, tm.tm_mday = 1;
    ROW(timegm(&tm), 951868800, 0);
    tm = (struct tm){0};
    tm.tm_year = 99, tm.tm_mon = 14, tm.tm_mday = 1;
    ROW(timegm(&tm), 951868800, 0);
    ROW(tm.tm_year * 100 + tm.tm_mon, 10002, 0);
    /* A tolerance of 1e-18 is below what double precision can reach, so these checks need the long
       double functions to compute in extended precision. */
    ROW(fabsl(expl(1.0L) - 2.718281828459045235360287471352662498L) < 1e-18L, 1, 0);
    ROW(fabsl(logl(10.0L) - 2.302585092994045684017991454684364208L) < 1e-18L, 1, 0);
    ROW(fabsl(powl(2.0L, 0.5L) - 1.414213562373095048801688724209698079L) < 1e-18L, 1, 0);
    ROW(fabsl(sinl(1.0L) - 0.841470984807896506652502321630298999L) < 1e-18L, 1, 0);
    ROW(expl(12000.0L) == HUGE_VALL, 1, 0);
    /* On this little-endian machine htobe32 reverses the bytes and le16toh changes nothing. */
    ROW(htobe32(0x01020304u), 0x04030201u, 0);
    ROW(le16toh(0x1234), 0x1234, 0);
    atomic_int a = 5;
    /* fetch_add returns the old 5 and leaves 7, giving 57. */
    ROW(atomic_fetch_add(&a, 2) * 10 + atomic_load(&a), 57, 0);

    void* small = malloc(100);
    void* large = malloc(1 << 20);
    /* The usable size may exceed the request but never falls short of it; NULL gives 0. */
    ROW(malloc_usable_size(small) >= 100, 1, 0);
    ROW(malloc_usable_size(large) >= (1 << 20), 1, 0);
    ROW(malloc_usable_size(NULL), 0, 0);
    free(small);
    free(large);

    char32_t c32;
    char16_t c16;
    mbstate_t state = {0};
    /* Each call returns the number of bytes it consumed, which is 1 for a single ASCII character. */
    ROW(mbrtoc32(&c32, "A", 1, &state), 1, 0);
    ROW(c32, 'A', 0);
    ROW(mbrtoc16(&c16, "z", 1, &state), 1, 0);
    ROW(c16, 'z', 0);
}

static void clocks(void) {
    struct timespec a, b, res;
    ROW(clock_gettime(CLOCK_MONOTONIC, &a), 0, 0);
    ROW(nanosleep(&(struct timespec){0, 20000000}, NULL), 0, 0);
    ROW(clock_gettime(CLOCK_MONOTONIC, &b), 0, 0);
    /* Adding the nanosecond difference to whole seconds counted in milliseconds stays correct even
       when that difference is negative; a 20 ms sleep must show at least 20. */
    ROW((b.tv_sec - a.tv_sec) * 1000 + (b.tv_nsec - a.tv_nsec) / 1000000 >= 20, 1, 0);
    ROW(clock_gettime(CLOCK_REALTIME, &a) == 0 && a.tv_sec > 1600000000, 1, 0);
    ROW(clock_gettime(99, &a), -1, EINVAL);
    ROW(clock_getres(CLOCK_MONOTONIC, &res) == 0 && res.tv_nsec == 1000000, 1, 0);
    /* tv_nsec must stay below one second, so 2000000000 is rejected with EINVAL. */
    ROW(nanosleep(&(struct timespec){0, 2000000000}, NULL), -1, EINVAL);
    ROW(sysconf(_SC_PAGESIZE), 4096, 0);
    ROW(getpagesize(), 4096, 0);
    ROW(sysconf(-1), -1, EINVAL);
}

static void processes(void) {
    int status;
    ROW(waitpid(-1, &status, 0), -1, ECHILD);
    /* With no children waitpid gives ECHILD; an unknown option bit is checked first and gives
       EINVAL. */
    ROW(waitpid(-1, &status, 0x4000), -1, EINVAL);
    ROW(getuid() == geteuid() && getgid() == getuid(), 1, 0);
    struct passwd* pw = getpwuid(getuid());
    ROW(pw && !strcmp(pw->pw_name, getlogin()), 1, 0);
    ROW(getpwnam("no such user") == NULL, 1, 0);
    struct utsname u;
    ROW(uname(&u), 0, 0);
    TEXT(u.sysname, "Norvane");
    TEXT(u.machine, "x86_64");
    void* m = mmap(NULL, 8192, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ROW(m != MAP_FAILED, 1, 0);
    memset(m, 1, 8192);
    ROW(msync(m, 8192, MS_SYNC), 0, 0);
    /* The address is not page-aligned, hence EINVAL; a zero-length mmap is refused the same way. */
    ROW(madvise((char*)m + 1, 10, MADV_NORMAL), -1, EINVAL);
    ROW(munmap(m, 8192), 0, 0);
    ROW(mmap(NULL, 0, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) == MAP_FAILED, 1, EINVAL);
    /* A pseudo-terminal is opened, granted, unlocked and then named under /dev/pts/; O_CREAT is
       not an accepted flag. */
    int pt = posix_openpt(O_RDWR | O_NOCTTY);
    ROW(pt >= 0, 1, 0);
    ROW(grantpt(pt), 0, 0);
    ROW(unlockpt(pt), 0, 0);
    ROW(ptsname(pt) && !strncmp(ptsname(pt), "/dev/pts/", 9), 1, 0);
    close(pt);
    ROW(posix_openpt(O_CREAT), -1, EINVAL);
}

/* These are only callbacks: thread creation fails, and the thread-specific value is never
   destroyed within this run. */
static int returns(void* arg) { return arg != NULL; }
static void destroy(void* p) { (void)p; }

static void unsupported(void) {
    /* A known address family gives ENOSYS and an unknown one EAFNOSUPPORT; send on descriptor 1 is
       ENOTSOCK, while 99 is EBADF. */
    ROW(socket(AF_INET, SOCK_STREAM, 0), -1, ENOSYS);
    ROW(socket(99, SOCK_STREAM, 0), -1, EAFNOSUPPORT);
    ROW(send(1, "x", 1, 0), -1, ENOTSOCK);
    ROW(send(99, "x", 1, 0), -1, EBADF);
    unsigned char addr[16];
    char text[64];
    ROW(inet_pton(AF_INET, "10.1.2.3", addr), 1, 0);
    /* The first and last bytes must be 10 and 3; three parts or a part of 256 make inet_pton
       return 0. */
    ROW(addr[0] * 1000 + addr[3], 10003, 0);
    ROW(inet_pton(AF_INET, "1.2.3", addr), 0, 0);
    ROW(inet_pton(AF_INET, "1.2.3.256", addr), 0, 0);
    /* Both IPv6 texts come back unchanged from inet_ntop, while ":::" is not a valid form. */
    ROW(inet_pton(AF_INET6, "2001:db8::1", addr), 1, 0);
    TEXT(inet_ntop(AF_INET6, addr, text, sizeof text), "2001:db8::1");
    ROW(inet_pton(AF_INET6, "::", addr), 1, 0);
    TEXT(inet_ntop(AF_INET6, addr, text, sizeof text), "::");
    ROW(inet_pton(AF_INET6, "1:::2", addr), 0, 0);
    ROW(inet_pton(99, "1", addr), -1, EAFNOSUPPORT);
    /* Four bytes cannot hold any dotted IPv4 text, hence ENOSPC. */
    ROW(inet_ntop(AF_INET, "\x7f\0\0\x01", text, 4) == NULL, 1, ENOSPC);
    ROW(dlopen("libm.so", RTLD_NOW) == NULL, 1, 0);
    /* dlerror reports the last failure once and then returns NULL until the next one. */
    ROW(dlerror() != NULL, 1, 0);
    ROW(dlerror() == NULL, 1, 0);

    thrd_t t;
    ROW(thrd_create(&t, returns, NULL), thrd_error, 0);
    mtx_t plain_mtx, recursive;
    ROW(mtx_init(&plain_mtx, mtx_plain), thrd_success, 0);
    ROW(mtx_lock(&plain_mtx), thrd_success, 0);
    /* On a plain mutex held by the same thread, trylock is busy and a second lock returns
       thrd_error; the recursive mutex takes two locks. */
    ROW(mtx_trylock(&plain_mtx), thrd_busy, 0);
    ROW(mtx_lock(&plain_mtx), thrd_error, 0);
    ROW(mtx_unlock(&plain_mtx), thrd_success, 0);
    ROW(mtx_init(&recursive, mtx_plain | mtx_recursive), thrd_success, 0);
    ROW(mtx_lock(&recursive) + mtx_lock(&recursive), 2 * thrd_success, 0);
    tss_t key;
    ROW(tss_create(&key, destroy), thrd_success, 0);
    /* tss_get returns the pointer stored by tss_set for this thread. */
    ROW(tss_set(key, &key), thrd_success, 0);
    ROW(tss_get(key) == &key, 1, 0);
}

int main(void) {
    files();
    directories();
    patterns();
    signals();
    numbers();
    clocks();
    processes();
    unsupported();
    printf("%d rows, %d wrong\n", rows, wrong);
    if (!wrong) printf("ok\n");
    return wrong != 0;
}
