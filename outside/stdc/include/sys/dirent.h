/* Directory streams of the standard environment (the C library's <dirent.h>
 * includes this file): the records and DT_ types are the runtime's
 * (nposix/dirent_record.h, on the kit's include path), read through a buffer
 * of the stream. */
#ifndef NORVANE_STDC_SYS_DIRENT_H
#define NORVANE_STDC_SYS_DIRENT_H

#include <sys/types.h>
#include <nposix/dirent_record.h>

#define MAXNAMLEN 255

/* An open stream; its fields are the system layer's. */
typedef struct __nstd_dir DIR;

#endif
