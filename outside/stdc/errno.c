/* Error results: Linux numbers 1 to 34 are the library's too; the few others
 * a file call can give are renumbered, any other is kept as it is. */
#include <errno.h>
#include "glue.h"

static const struct {
    short linux_errno, lib_errno;
} renumbered[] = {
    {35, EDEADLK},   {36, ENAMETOOLONG}, {37, ENOLCK},  {38, ENOSYS},     {39, ENOTEMPTY}, {40, ELOOP},
    {75, EOVERFLOW}, {84, EILSEQ},       {95, ENOTSUP}, {110, ETIMEDOUT}, {122, EDQUOT},   {125, ECANCELED},
};

int __nstd_errno(int linux_errno) {
    for (unsigned i = 0; i < sizeof renumbered / sizeof renumbered[0]; i++)
        if (renumbered[i].linux_errno == linux_errno) return renumbered[i].lib_errno;
    return linux_errno;
}

long __nstd_result(uint64_t raw) {
    if (!__nerr(raw)) return (long)raw;
    errno = __nstd_errno((int)-(int64_t)raw);
    return -1;
}
