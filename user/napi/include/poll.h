/* The POSIX poll.h names. */
#include <nposix/poll.h>
