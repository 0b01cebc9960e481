// Files and console text for the driver on Linux.
#include "host.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

bool host_exists(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0;
}

bool host_is_folder(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

size_t host_read_head(const char* path, char* buffer, size_t size) {
    // O_NOFOLLOW makes open fail on a link, so a link reads as 0 bytes, and O_NONBLOCK keeps open
    // from waiting on a FIFO, which the regular-file check below then turns away.
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st;
    size_t got = 0;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // read may return fewer bytes than asked, so the loop goes on until size bytes, end of
        // file or an error.
        ssize_t n;
        while (got < size && (n = read(fd, buffer + got, size - got)) > 0) got += (size_t)n;
    }
    close(fd);
    return got;
}

bool host_file_begins_with(const char* path, const char* head, size_t size) {
    char buffer[64];
    // A size above 64 is false without reading the file.
    return size <= sizeof buffer && host_read_head(path, buffer, size) == size && memcmp(buffer, head, size) == 0;
}

bool host_remove_file(const char* path) { return unlink(path) == 0; }

void host_write(FILE* stream, const char* text) { fputs(text, stream); }
