/* The POSIX sys/uio.h names. */
#include <nposix/sys/uio.h>
