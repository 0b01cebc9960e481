/* Who and where the program runs. The system names its users and tells
 * whether one is the root user; it does not number them: the running user
 * is uid and gid 0 when root, 1000 otherwise, and the only user that
 * getpwuid and getpwnam know. One process is all a program sees of itself
 * (getpid 1, its parent 0). */
#include <errno.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/utsname.h>
#include <termcalls.h>
#include <unistd.h>
#include "glue.h"

static UserInfo* user(void) {
    static UserInfo info;
    static int known;
    if (!known) {
        __nsys(SYS_GETCURRENTUSER, &info);
        info.name[sizeof info.name - 1] = 0;
        known = 1;
    }
    return &info;
}

uid_t getuid(void) { return user()->user_type == NUT_Root ? 0 : 1000; }
uid_t geteuid(void) { return getuid(); }
gid_t getgid(void) { return getuid(); }
gid_t getegid(void) { return getuid(); }
pid_t getppid(void) { return 0; }
pid_t getpgrp(void) { return getpid(); }
pid_t getsid(pid_t pid) { return pid == 0 || pid == getpid() ? getpid() : (pid_t)__nstd_fail(ESRCH); }

/* The user cannot change: the same id succeeds, any other is EPERM. */
int setuid(uid_t uid) { return uid == getuid() ? 0 : (int)__nstd_fail(EPERM); }
int seteuid(uid_t uid) { return setuid(uid); }
int setgid(gid_t gid) { return gid == getgid() ? 0 : (int)__nstd_fail(EPERM); }
int setegid(gid_t gid) { return setgid(gid); }
int getgroups(int size, gid_t list[]) {
    if (size == 0) return 1;
    if (size < 0) return (int)__nstd_fail(EINVAL);
    list[0] = getgid();
    return 1;
}

char* getlogin(void) { return user()->name; }
int getlogin_r(char* name, size_t size) {
    size_t n = strlen(user()->name) + 1;
    if (n > size) return ERANGE;
    memcpy(name, user()->name, n);
    return 0;
}

static struct passwd* me(void) {
    static struct passwd pw;
    static char empty[] = "", shell[] = "/apps/system/shell.elf";
    const char* home = getenv("HOME");
    pw = (struct passwd){0};
    pw.pw_name = user()->name;
    pw.pw_passwd = empty;
    pw.pw_uid = getuid();
    pw.pw_gid = getgid();
    pw.pw_comment = pw.pw_gecos = empty;
    pw.pw_dir = home && *home ? (char*)home : (char*)"/";
    pw.pw_shell = shell;
    return &pw;
}

/* Null with errno untouched for a user the system does not have. */
struct passwd* getpwuid(uid_t uid) { return uid == getuid() ? me() : NULL; }
struct passwd* getpwnam(const char* name) { return name && !strcmp(name, user()->name) ? me() : NULL; }

/* sysname "Norvane", machine "x86_64"; release and version the system's
 * own version text. */
int uname(struct utsname* u) {
    char version[256] = "";
    __nsys(SYS_GETSYSTEMVERSION, version);
    version[sizeof version - 1] = 0;
    memset(u, 0, sizeof *u);
    strcpy(u->sysname, "Norvane");
    strcpy(u->nodename, "norvane");
    strncpy(u->release, version, sizeof u->release - 1);
    strncpy(u->version, version, sizeof u->version - 1);
    strcpy(u->machine, "x86_64");
    return 0;
}

int gethostname(char* name, size_t size) {
    if (size < sizeof "norvane") return (int)__nstd_fail(ENAMETOOLONG);
    strcpy(name, "norvane");
    return 0;
}

/* The record's texts copied into buf; ERANGE when they do not fit. */
static int copy_user(struct passwd* from, struct passwd* pw, char* buf, size_t size, struct passwd** result) {
    *result = NULL;
    if (!from) return 0;
    *pw = *from;
    char** texts[] = {&pw->pw_name, &pw->pw_passwd, &pw->pw_comment, &pw->pw_gecos, &pw->pw_dir, &pw->pw_shell};
    size_t used = 0;
    for (unsigned i = 0; i < sizeof texts / sizeof texts[0]; i++) {
        size_t n = strlen(*texts[i]) + 1;
        if (used + n > size) return ERANGE;
        *texts[i] = memcpy(buf + used, *texts[i], n);
        used += n;
    }
    *result = pw;
    return 0;
}

int getpwuid_r(uid_t uid, struct passwd* pw, char* buf, size_t size, struct passwd** result) {
    return copy_user(getpwuid(uid), pw, buf, size, result);
}
int getpwnam_r(const char* name, struct passwd* pw, char* buf, size_t size, struct passwd** result) {
    return copy_user(getpwnam(name), pw, buf, size, result);
}
