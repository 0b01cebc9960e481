/* Path-name patterns (POSIX glob). */
#ifndef NORVANE_STDC_GLOB_H
#define NORVANE_STDC_GLOB_H

#include <stddef.h>

/* glob fills gl_pathc with the match count and gl_pathv with the matched names; gl_offs is read
   only with GLOB_DOOFFS. */
typedef struct {
    size_t gl_pathc;
    char** gl_pathv;
    size_t gl_offs;
    int __dummy1;
    void* __dummy2[5];
} glob_t;

/* The flags are single bits that are ORed together into glob's flags argument. */
#define GLOB_ERR 0x01
#define GLOB_MARK 0x02
#define GLOB_NOSORT 0x04
#define GLOB_DOOFFS 0x08
#define GLOB_NOCHECK 0x10
#define GLOB_APPEND 0x20
#define GLOB_NOESCAPE 0x40
#define GLOB_PERIOD 0x80
#define GLOB_TILDE 0x1000
#define GLOB_TILDE_CHECK 0x4000
/* Error returns from glob count up from 1, so zero stays free for success. */
#define GLOB_NOSPACE 1
#define GLOB_ABORTED 2
#define GLOB_NOMATCH 3
#define GLOB_NOSYS 4

#ifdef __cplusplus
extern "C" {
#endif
int glob(const char* __restrict pattern, int flags, int (*on_error)(const char* path, int error),
         glob_t* __restrict out);
/* Releases what glob stored in g; call it once per successful glob. */
void globfree(glob_t* g);
#ifdef __cplusplus
}
#endif

#endif
