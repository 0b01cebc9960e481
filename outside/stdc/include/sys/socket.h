/* Sockets: the declarations programs compile against. The system has no
 * network calls: socket, socketpair and accept answer EAFNOSUPPORT or
 * ENOSYS, the calls on a descriptor ENOTSOCK (EBADF for a closed one). */
#ifndef NORVANE_STDC_SYS_SOCKET_H
#define NORVANE_STDC_SYS_SOCKET_H

#include <sys/types.h>
#include <sys/uio.h>

typedef unsigned int socklen_t;
typedef unsigned short sa_family_t;

/* A generic 16-byte address that calls cast the specific records to; sa_family tells which record
   it really is. */
struct sockaddr {
    sa_family_t sa_family;
    char sa_data[14];
};
/* 2 + 118 + 8 bytes gives 128, enough for sockaddr_in6's 28; the trailing unsigned long gives it
   the alignment of any address record. */
struct sockaddr_storage {
    sa_family_t ss_family;
    char __ss_pad[118];
    unsigned long __ss_align;
};
/* msg_iov points at msg_iovlen buffers that are gathered on send and scattered on receive. */
struct msghdr {
    void* msg_name;
    socklen_t msg_namelen;
    struct iovec* msg_iov;
    int msg_iovlen;
    void* msg_control;
    socklen_t msg_controllen;
    int msg_flags;
};
struct linger {
    int l_onoff, l_linger;
};

#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define SOCK_RAW 3
#define SOCK_SEQPACKET 5
/* Octal bits ORed into socket's type argument; they sit above the small type numbers 1 to 5, so
   both fit in one int. */
#define SOCK_NONBLOCK 04000
#define SOCK_CLOEXEC 02000000
#define AF_UNSPEC 0
#define AF_UNIX 1
#define AF_LOCAL AF_UNIX
#define AF_INET 2
#define AF_INET6 10
/* The PF_ names equal the AF_ names, so either form can be passed. */
#define PF_UNSPEC AF_UNSPEC
#define PF_UNIX AF_UNIX
#define PF_LOCAL AF_LOCAL
#define PF_INET AF_INET
#define PF_INET6 AF_INET6
/* The level argument of getsockopt and setsockopt for the SO_ options below. */
#define SOL_SOCKET 1
#define SO_DEBUG 1
#define SO_REUSEADDR 2
#define SO_TYPE 3
#define SO_ERROR 4
#define SO_BROADCAST 6
#define SO_SNDBUF 7
#define SO_RCVBUF 8
#define SO_KEEPALIVE 9
#define SO_LINGER 13
#define SO_RCVTIMEO 20
#define SO_SNDTIMEO 21
/* Single bits ORed into the flags argument of send and recv. */
#define MSG_OOB 0x1
#define MSG_PEEK 0x2
#define MSG_DONTWAIT 0x40
#define MSG_WAITALL 0x100
#define MSG_NOSIGNAL 0x4000
/* The how argument of shutdown: 0 for reading, 1 for writing, 2 for both. */
#define SHUT_RD 0
#define SHUT_WR 1
#define SHUT_RDWR 2
#define SOMAXCONN 4096

#ifdef __cplusplus
extern "C" {
#endif
int socket(int domain, int type, int protocol);
int socketpair(int domain, int type, int protocol, int fds[2]);
int bind(int fd, const struct sockaddr* addr, socklen_t len);
int connect(int fd, const struct sockaddr* addr, socklen_t len);
int listen(int fd, int backlog);
/* len is in and out: it is read as the room in addr and updated to the length of the address. */
int accept(int fd, struct sockaddr* __restrict addr, socklen_t* __restrict len);
int shutdown(int fd, int how);
ssize_t send(int fd, const void* buf, size_t n, int flags);
ssize_t recv(int fd, void* buf, size_t n, int flags);
ssize_t sendto(int fd, const void* buf, size_t n, int flags, const struct sockaddr* to, socklen_t len);
ssize_t recvfrom(int fd, void* __restrict buf, size_t n, int flags, struct sockaddr* __restrict from,
                 socklen_t* __restrict len);
ssize_t sendmsg(int fd, const struct msghdr* msg, int flags);
ssize_t recvmsg(int fd, struct msghdr* msg, int flags);
/* As with accept, len gives the room in value and receives the length actually stored. */
int getsockopt(int fd, int level, int name, void* __restrict value, socklen_t* __restrict len);
int setsockopt(int fd, int level, int name, const void* value, socklen_t len);
int getsockname(int fd, struct sockaddr* __restrict addr, socklen_t* __restrict len);
int getpeername(int fd, struct sockaddr* __restrict addr, socklen_t* __restrict len);
#ifdef __cplusplus
}
#endif

#endif
