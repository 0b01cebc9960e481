/* For musl's number scanner (strtod and its helpers): the C library's stdio.h
 * first, then FILE names musl's own stream record, which the scanner reads a
 * string through. musl's system-call header is not needed there. */
#include <stdio.h>
#define _INTERNAL_SYSCALL_H
#define FILE struct _IO_FILE
