/* The POSIX dirent.h names. */
#include <nposix/dirent.h>
