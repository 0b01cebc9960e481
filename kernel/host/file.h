// Reading a whole file into memory, one way for all of norvane-run.
#pragma once
#include <cstddef>
#include <string>

// The regular file open at fd, into out: 0; -EINVAL when it is not a regular
// file, -EFBIG when it is larger than max bytes, -EIO when fewer bytes than
// its size could be read (out then holds those read).
int read_whole(int fd, std::string* out, size_t max);
// As read_whole, for the host file at path (opened here, never waiting on a
// FIFO or device): -errno when it cannot be opened.
int read_file(const char* path, std::string* out, size_t max);
