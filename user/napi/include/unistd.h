/* The POSIX unistd.h names. */
#include <nposix/unistd.h>
