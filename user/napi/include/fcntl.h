/* The POSIX fcntl.h names. */
#include <nposix/fcntl.h>
