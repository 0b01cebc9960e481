/* The POSIX sys/types.h names. */
#include <nposix/sys/types.h>
