/* The POSIX sys/select.h names. */
#include <nposix/sys/select.h>
