/* select and pselect: descriptor sets and the packed signal-mask record. */
#ifndef NORVANE_NPOSIX_SYS_SELECT_H
#define NORVANE_NPOSIX_SYS_SELECT_H

#include <napi_types.h>
#include <nposix/sys/types.h>
#include <nposix/sys/time.h>

NAPI_EXTERN_C_BEGIN

#define FD_SETSIZE 1024

/* Descriptor n is bit n % 64 of word n / 64. */
typedef struct {
    uint64_t fds_bits[FD_SETSIZE / 64];
} fd_set;
NAPI_LAYOUT(sizeof(fd_set) == 128, "fd_set is 128 bytes");

#define FD_ZERO(set)                                                          \
    do {                                                                      \
        unsigned __i;                                                         \
        for (__i = 0; __i < FD_SETSIZE / 64; __i++) (set)->fds_bits[__i] = 0; \
    } while (0)
#define FD_SET(fd, set) ((set)->fds_bits[(fd) / 64] |= (uint64_t)1 << ((fd) % 64))
#define FD_CLR(fd, set) ((set)->fds_bits[(fd) / 64] &= ~((uint64_t)1 << ((fd) % 64)))
#define FD_ISSET(fd, set) (((set)->fds_bits[(fd) / 64] >> ((fd) % 64)) & 1)

/* The sixth argument of call 270: the signal mask and its length in bytes. */
typedef struct nrv_pselect6_arg {
    const void* ss;
    size_t ss_len;
} nrv_pselect6_arg;
NAPI_LAYOUT(sizeof(nrv_pselect6_arg) == 16, "nrv_pselect6_arg is 16 bytes");
NAPI_LAYOUT(offsetof(nrv_pselect6_arg, ss_len) == 8, "ss_len at 8");

int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, struct timeval* timeout);
/* sigmask: an 8-byte signal mask, or null. */
int pselect(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const struct timespec* timeout,
            const void* sigmask);

NAPI_EXTERN_C_END

#endif
