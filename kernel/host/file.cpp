/*
 * Reads a whole regular file into a string: read_file opens the path and passes the descriptor to
 * read_whole, which sizes the string by fstat and reads until it is full.
 */
#include "host/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

int read_whole(int fd, std::string* out, size_t max) {
    out->clear();
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -EINVAL;
    if ((uint64_t)st.st_size > max) return -EFBIG;
    out->resize((size_t)st.st_size);
    size_t got = 0;
    while (got < out->size()) {
        ssize_t n = read(fd, &(*out)[got], out->size() - got);
        if (n < 0 && errno == EINTR) continue;
        // A 0 means the file ended before its fstat size: out keeps the bytes read and -EIO
        // follows.
        if (n <= 0) break;
        got += (size_t)n;
    }
    bool whole = got == out->size();
    out->resize(got);
    return whole ? 0 : -EIO;
}

int read_file(const char* path, std::string* out, size_t max) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // a FIFO does not block: it is refused as not regular
    if (fd < 0) return -errno;
    int r = read_whole(fd, out, max);
    close(fd);
    return r;
}
