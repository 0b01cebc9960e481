/* Directory streams: the kernel's directory records and a buffered reader. */
#ifndef NORVANE_NPOSIX_DIRENT_H
#define NORVANE_NPOSIX_DIRENT_H

#include <napi_types.h>

#include <nposix/dirent_record.h>

NAPI_EXTERN_C_BEGIN

NAPI_LAYOUT(offsetof(struct dirent, d_off) == 8, "d_off at 8");
NAPI_LAYOUT(offsetof(struct dirent, d_reclen) == 16, "d_reclen at 16");
NAPI_LAYOUT(offsetof(struct dirent, d_type) == 18, "d_type at 18");
NAPI_LAYOUT(offsetof(struct dirent, d_name) == 19, "d_name at 19");

/* An open stream: records of the last getdents call in buf[0, len); the next
 * one to hand out at pos. */
typedef struct DIR {
    int fd;
    int pos;
    int len;
    char buf[4096];
} DIR;
NAPI_LAYOUT(offsetof(DIR, pos) == 4, "pos at 4");
NAPI_LAYOUT(offsetof(DIR, len) == 8, "len at 8");
NAPI_LAYOUT(offsetof(DIR, buf) == 12, "buf at 12");
NAPI_LAYOUT(sizeof(DIR) == 4108, "DIR is 4108 bytes");

int getdents(int fd, struct dirent* dents, size_t size);
DIR* opendir(const char* path);
/* Null at the end (errno untouched) or on error (errno set). A malformed
 * record gives EINVAL and the stream stays on it. */
struct dirent* readdir(DIR* dirp);
int closedir(DIR* dirp);

NAPI_EXTERN_C_END

#endif
