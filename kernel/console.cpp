// Console services: text output to standard output.
#include "kernel.h"
#include "service.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <sysno.h>

namespace {

// Writes all n bytes to fd, resuming after each short write and retrying any write interrupted by
// a signal; returns the byte count, or the negated errno once a write fails.
int64_t write_all(int fd, const char* s, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t k = write(fd, s + done, n - done);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return -errno;
        done += (size_t)k;
    }
    return (int64_t)done;
}

// The first argument is a NUL-terminated string's address; its strlen bytes go to descriptor 1,
// and a null address gives -EFAULT.
int64_t sys_output(const uint64_t a[6]) {
    const char* s = (const char*)a[0];
    return s ? write_all(1, s, strlen(s)) : -EFAULT;
}

// Both call numbers share sys_output and the same argument spec.
const Service rows[] = {
    {SYS_OUTPUT, "output", sys_output, "s-----"},
    {SYS_OUTPUTREST, "output_rest", sys_output, "s-----"},
};

}  // namespace

SERVICE_FAMILY(console_family, "console", rows);
