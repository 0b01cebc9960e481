// Copies between norvane-run and the program's memory without trusting the
// program's pointers: a bad address gives -EFAULT instead of a crash of the
// service. The copy runs directly; should it fault, the fault handler jumps
// back to the copy's recovery point (t_guest_recover) and the copy fails.
#pragma once
#include <setjmp.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

// The recovery point of the copy running on this thread, or null.
extern __thread sigjmp_buf* t_guest_recover;

// Runs copy() with faults turned into -EFAULT; otherwise returns its result.
template <class F>
inline int guest_access(F copy) {
    sigjmp_buf here;
    sigjmp_buf* outer = t_guest_recover;
    if (sigsetjmp(here, 0)) {
        t_guest_recover = outer;
        return -EFAULT;
    }
    t_guest_recover = &here;
    int r = copy();
    t_guest_recover = outer;
    return r;
}

// n bytes from the program's src into dst: 0 or -EFAULT.
inline int guest_read(void* dst, const void* src, size_t n) {
    return guest_access([=] { return memcpy(dst, src, n), 0; });
}

// n bytes from src into the program's dst: 0 or -EFAULT. A fault part-way may
// leave the bytes before it written.
inline int guest_write(void* dst, const void* src, size_t n) {
    return guest_access([=] { return memcpy(dst, src, n), 0; });
}

// Length of the program's zero-terminated text at p, if it is at most max:
// 0 and *len, -EFAULT, or -E2BIG when no zero came within max bytes.
inline int guest_strlen(const char* p, size_t max, size_t* len) {
    if (!p) return -EFAULT;
    return guest_access([=] {
        *len = strnlen(p, max + 1);
        return *len > max ? -E2BIG : 0;
    });
}

// The program's zero-terminated text at p into out, at most max bytes before
// the zero: 0, -EFAULT, or -E2BIG when no zero came within max bytes.
inline int guest_text(const char* p, std::string* out, size_t max) {
    out->clear();
    size_t len;
    if (int e = guest_strlen(p, max, &len)) return e;
    return guest_access([=] { return out->assign(p, len), 0; });
}
