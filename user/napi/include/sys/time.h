/* The POSIX sys/time.h names. */
#include <nposix/sys/time.h>
