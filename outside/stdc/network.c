/* Sockets and run-time loading: the system has neither. The calls answer
 * an error (never a socket, a library or a symbol); the address text
 * conversions are pure functions and work. */
#include <arpa/inet.h>
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include "glue.h"

int socket(int domain, int type, int protocol) {
    (void)type, (void)protocol;
    /* The three families the headers name answer ENOSYS, since no socket can be made at all; any
       other domain answers EAFNOSUPPORT. __nstd_fail sets errno and answers -1. */
    return (int)__nstd_fail(domain == AF_UNIX || domain == AF_INET || domain == AF_INET6 ? ENOSYS : EAFNOSUPPORT);
}
int socketpair(int domain, int type, int protocol, int fds[2]) {
    (void)fds;
    /* Answers exactly as socket would for the same domain; fds is never written. */
    return socket(domain, type, protocol);
}

/* A call on a descriptor: EBADF when it is not open, ENOTSOCK otherwise. */
static long not_socket(int fd) {
    struct stat st;
    /* A closed descriptor makes fstat fail, and its -1 and errno pass through unchanged; any open
       descriptor, whatever it is, is not a socket. */
    if (fstat(fd, &st)) return -1;
    return __nstd_fail(ENOTSOCK);
}

/* Every descriptor call below routes through not_socket, so each one answers -1 and only errno
   tells the two cases apart. */
int bind(int fd, const struct sockaddr* a, socklen_t n) { return (void)a, (void)n, (int)not_socket(fd); }
int connect(int fd, const struct sockaddr* a, socklen_t n) { return (void)a, (void)n, (int)not_socket(fd); }
int listen(int fd, int backlog) { return (void)backlog, (int)not_socket(fd); }
int accept(int fd, struct sockaddr* a, socklen_t* n) { return (void)a, (void)n, (int)not_socket(fd); }
int shutdown(int fd, int how) { return (void)how, (int)not_socket(fd); }
ssize_t send(int fd, const void* b, size_t n, int f) { return (void)b, (void)n, (void)f, not_socket(fd); }
ssize_t recv(int fd, void* b, size_t n, int f) { return (void)b, (void)n, (void)f, not_socket(fd); }
ssize_t sendto(int fd, const void* b, size_t n, int f, const struct sockaddr* a, socklen_t l) {
    return (void)b, (void)n, (void)f, (void)a, (void)l, not_socket(fd);
}
ssize_t recvfrom(int fd, void* b, size_t n, int f, struct sockaddr* a, socklen_t* l) {
    return (void)b, (void)n, (void)f, (void)a, (void)l, not_socket(fd);
}
ssize_t sendmsg(int fd, const struct msghdr* m, int f) { return (void)m, (void)f, not_socket(fd); }
ssize_t recvmsg(int fd, struct msghdr* m, int f) { return (void)m, (void)f, not_socket(fd); }
int getsockopt(int fd, int level, int name, void* v, socklen_t* n) {
    return (void)level, (void)name, (void)v, (void)n, (int)not_socket(fd);
}
int setsockopt(int fd, int level, int name, const void* v, socklen_t n) {
    return (void)level, (void)name, (void)v, (void)n, (int)not_socket(fd);
}
int getsockname(int fd, struct sockaddr* a, socklen_t* n) { return (void)a, (void)n, (int)not_socket(fd); }
int getpeername(int fd, struct sockaddr* a, socklen_t* n) { return (void)a, (void)n, (int)not_socket(fd); }

/* Dotted decimal: four numbers 0-255, no leading zeros beyond one digit. */
static int parse4(const char* s, unsigned char out[4]) {
    for (int i = 0; i < 4; i++) {
        if (*s < '0' || *s > '9') return 0;
        unsigned v = 0;
        const char* start = s;
        while (*s >= '0' && *s <= '9') {
            v = v * 10 + (unsigned)(*s++ - '0');
            /* The length limit catches leading zeros that keep v small: "0001" has value 1 but
               four digits, so it is refused here. */
            if (v > 255 || s - start > 3) return 0;
        }
        /* A lone "0" passes; "01" is refused. */
        if (s - start > 1 && *start == '0') return 0;
        out[i] = (unsigned char)v;
        /* A dot is required between numbers but not after the fourth. */
        if (i < 3 && *s++ != '.') return 0;
    }
    return *s == 0;
}

static int hex(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    /* Or-ing 32 folds an upper-case letter to lower case ('A' 0x41 becomes 'a' 0x61), so one range
       check covers both cases. */
    if ((c | 32) >= 'a' && (c | 32) <= 'f') return (c | 32) - 'a' + 10;
    return -1;
}

/* Groups of up to four hex digits, one "::" for the zero groups, and a
 * dotted IPv4 tail in the last 32 bits. */
static int parse6(const char* s, unsigned char out[16]) {
    unsigned short g[8];
    int n = 0, gap = -1;
    /* A leading "::" opens the zero run at group 0; "::" alone jumps to done with n = 0, which
       gives all zeros. */
    if (s[0] == ':' && s[1] == ':') {
        gap = 0;
        s += 2;
        if (!*s) goto done;
    } else if (*s == ':') {
        return 0;
    }
    for (;;) {
        if (n < 7 && strchr(s, '.') && !strchr(s, ':')) {
            unsigned char v4[4];
            if (n > 6 || !parse4(s, v4)) return 0;
            g[n++] = (unsigned short)(v4[0] << 8 | v4[1]);
            g[n++] = (unsigned short)(v4[2] << 8 | v4[3]);
            break;
        }
        int v = 0, digits = 0;
        while (hex(*s) >= 0 && digits < 5) v = v * 16 + hex(*s++), digits++;
        if (!digits || digits > 4 || n == 8) return 0;
        g[n++] = (unsigned short)v;
        if (!*s) break;
        if (*s++ != ':') return 0;
        /* A second colon marks the zero run as starting after the n groups already read; a second
           "::" is refused, and a trailing "::" ends the text. */
        if (*s == ':') {
            if (gap >= 0) return 0;
            gap = n;
            if (!*++s) break;
        }
    }
done:
    /* Without "::" exactly eight groups are needed; with it at most seven, since "::" stands for
       at least one zero group. */
    if ((gap < 0 && n != 8) || (gap >= 0 && n > 7)) return 0;
    int at = 0;
    for (int i = 0; i < 8; i++) {
        unsigned short v = 0;
        /* The run fills 8 - n zero groups starting at gap. For "1::2", g = {1, 2}, n = 2 and gap =
           1, so groups 1 to 6 are zero and group 7 is 2. */
        if (gap >= 0 && i >= gap && i < gap + 8 - n) v = 0;
        else v = g[at++];
        out[2 * i] = (unsigned char)(v >> 8);
        out[2 * i + 1] = (unsigned char)v;
    }
    return 1;
}

int inet_pton(int family, const char* text, void* out) {
    if (family == AF_INET) return parse4(text, out);
    if (family == AF_INET6) return parse6(text, out);
    return (int)__nstd_fail(EAFNOSUPPORT);
}

in_addr_t inet_addr(const char* text) {
    unsigned char a[4];
    if (!parse4(text, a)) return INADDR_NONE;
    in_addr_t v;
    memcpy(&v, a, 4);
    return v;
}

const char* inet_ntop(int family, const void* in, char* out, socklen_t size) {
    const unsigned char* a = in;
    /* The text is built locally first, so an out buffer that is too short is never partly written. */
    char buf[INET6_ADDRSTRLEN];
    if (family == AF_INET) {
        snprintf(buf, sizeof buf, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    } else if (family == AF_INET6) {
        /* The longest run of two or more zero groups becomes "::". */
        int best = -1, len = 0;
        for (int i = 0; i < 8;) {
            int j = i;
            while (j < 8 && !a[2 * j] && !a[2 * j + 1]) j++;
            /* The strict comparison keeps the first of two equal runs, and a single zero group is
               printed as "0". */
            if (j - i > len && j - i >= 2) best = i, len = j - i;
            i = j > i ? j : i + 1;
        }
        char* p = buf;
        for (int i = 0; i < 8; i++) {
            if (i == best) {
                *p++ = ':';
                /* Trace for 1:0:0:0:0:0:0:2: "1:" is printed, then one ':' here, then "2", giving
                   "1::2". A run at the start needs the extra ':'. */
                if (i == 0) *p++ = ':';
                i += len - 1;
                continue;
            }
            p += sprintf(p, "%x%s", a[2 * i] << 8 | a[2 * i + 1], i < 7 ? ":" : "");
        }
        *p = 0;
    } else {
        return __nstd_fail(EAFNOSUPPORT), NULL;
    }
    /* size counts the terminating zero; ENOSPC when the text and its terminator do not fit. */
    if (strlen(buf) >= size) return __nstd_fail(ENOSPC), NULL;
    return strcpy(out, buf);
}

static const char* dl_error;

void* dlopen(const char* path, int mode) {
    (void)mode;
    /* A null path asks for the program's own handle, so it gets its own message. */
    dl_error = path ? "dlopen: a Norvane program is one static image; no library can be loaded"
                    : "dlopen: a Norvane program has no symbol table to look names up in";
    return NULL;
}
void* dlsym(void* handle, const char* name) {
    (void)handle, (void)name;
    dl_error = "dlsym: no symbol table to look names up in (a static image)";
    return NULL;
}
int dlclose(void* handle) {
    (void)handle;
    dl_error = "dlclose: no library was loaded";
    return -1;
}
/* The last error once, then null. */
char* dlerror(void) {
    /* The message is cleared as it is read, so a second call answers null. */
    const char* e = dl_error;
    dl_error = NULL;
    return (char*)e;
}
