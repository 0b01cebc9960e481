// POSIX device control: ioctl.
#include <sysgate.h>
#include <stdarg.h>
#include <nposix/syscall_ret.h>
#include <nposix/sys/ioctl.h>

// Exactly one pointer-sized argument follows the request, whatever the request.
extern "C" int ioctl(int fd, unsigned long request, ...) {
    va_list ap;
    va_start(ap, request);
    uint64_t arg = va_arg(ap, uint64_t);
    va_end(ap);
    return (int)__nerrmap(__nsys(SYS_IOCTL, (int64_t)fd, request, arg));
}
