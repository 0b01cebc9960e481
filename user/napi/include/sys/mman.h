/* The POSIX sys/mman.h names. */
#include <nposix/sys/mman.h>
