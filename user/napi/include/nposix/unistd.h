/* Descriptor and file-size calls, and the ownership calls (which change nothing). */
#ifndef NORVANE_NPOSIX_UNISTD_H
#define NORVANE_NPOSIX_UNISTD_H

#include <napi_types.h>
#include <nposix/sys/types.h>

NAPI_EXTERN_C_BEGIN

#define STDIN_FILENO 0
#define STDOUT_FILENO 1
#define STDERR_FILENO 2

/* Supplied with the allocator archive. */
int close(int fd);

int ftruncate(int fd, off_t length);
/* open, ftruncate, close; on failure errno is the truncation's, not the close's. */
int truncate(const char* path, off_t length);

/* Ownership never changes: chown/lchown fail only for a null path (EINVAL),
 * fchown only for a negative descriptor (EBADF). */
int chown(const char* path, uid_t owner, gid_t group);
int lchown(const char* path, uid_t owner, gid_t group);
int fchown(int fd, uid_t owner, gid_t group);

NAPI_EXTERN_C_END

#endif
