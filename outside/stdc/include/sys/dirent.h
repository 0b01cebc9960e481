/* Directory streams of the standard environment (the C library's <dirent.h>
 * includes this file): records as the POSIX layer's directory call writes
 * them, read through a buffer of the stream. */
#ifndef _SYS_DIRENT_H
#define _SYS_DIRENT_H

#include <sys/types.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One record; records lie back to back, d_reclen bytes each. */
struct dirent {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[256];
};

#define DT_UNKNOWN 0
#define DT_FIFO 1
#define DT_CHR 2
#define DT_DIR 4
#define DT_BLK 6
#define DT_REG 8
#define DT_LNK 10
#define DT_SOCK 12

typedef struct __norvane_dir DIR;

#ifdef __cplusplus
}
#endif

#endif
