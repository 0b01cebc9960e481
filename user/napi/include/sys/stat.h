/* The POSIX sys/stat.h names. */
#include <nposix/sys/stat.h>
