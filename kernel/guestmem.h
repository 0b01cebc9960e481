// Copies between norvane-run and the program's memory without trusting the
// program's pointers: a bad address gives -EFAULT instead of a crash of the
// service (the host kernel checks each access of process_vm_readv/writev).
#pragma once
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

// n bytes from the program's src into dst: 0 or -EFAULT.
inline int guest_read(void* dst, const void* src, size_t n) {
    for (size_t done = 0, k; done < n; done += k) {
        k = n - done < (1u << 30) ? n - done : (1u << 30);  // one call moves at most ~2 GiB
        struct iovec local = {(char*)dst + done, k}, remote = {(char*)src + done, k};
        if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != (ssize_t)k) return -EFAULT;
    }
    return 0;
}

// n bytes from src into the program's dst: 0 or -EFAULT. A fault part-way may
// leave the bytes before it written.
inline int guest_write(void* dst, const void* src, size_t n) {
    for (size_t done = 0, k; done < n; done += k) {
        k = n - done < (1u << 30) ? n - done : (1u << 30);
        struct iovec local = {(char*)src + done, k}, remote = {(char*)dst + done, k};
        if (process_vm_writev(getpid(), &local, 1, &remote, 1, 0) != (ssize_t)k) return -EFAULT;
    }
    return 0;
}

// The program's zero-terminated text at p into out, at most max bytes before
// the zero: 0, -EFAULT, or -E2BIG when no zero came within max bytes.
inline int guest_text(const char* p, std::string* out, size_t max) {
    out->clear();
    if (!p) return -EFAULT;
    char chunk[4096];
    for (;;) {
        // Up to the end of p's page at a time: a text that ends just before
        // an unmapped page is still read whole.
        uint64_t at = (uint64_t)p + out->size();
        size_t want = 4096 - (at & 4095);
        struct iovec local = {chunk, want}, remote = {(void*)at, want};
        ssize_t k = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
        if (k <= 0) return -EFAULT;
        const char* z = (const char*)memchr(chunk, 0, (size_t)k);
        size_t take = z ? (size_t)(z - chunk) : (size_t)k;
        if (out->size() + take > max) return -E2BIG;
        out->append(chunk, take);
        if (z) return 0;
    }
}
