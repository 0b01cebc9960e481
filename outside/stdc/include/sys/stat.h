/* The library's sys/stat.h, with lstat (which it declares only for some
 * systems) and mknod. */
#include_next <sys/stat.h>

#ifndef NORVANE_STDC_SYS_STAT_H
#define NORVANE_STDC_SYS_STAT_H
#ifdef __cplusplus
extern "C" {
#endif
int lstat(const char* __restrict path, struct stat* __restrict st);
/* Devices and pipes are the system's own to make: EPERM. */
int mknod(const char* path, mode_t mode, dev_t dev);
#ifdef __cplusplus
}
#endif
#endif
