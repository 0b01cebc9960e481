/* The POSIX sys/ioctl.h names. */
#include <nposix/sys/ioctl.h>
