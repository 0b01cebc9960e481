/* errno and the error numbers. */
#include <nposix/errno.h>
