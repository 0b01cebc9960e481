/* Host stand-in for the kit's system-call gate, so that a guest test built
 * with the host compiler runs as a plain Linux program: console output goes to
 * standard output and mmap to the host. */
#ifndef XML_HOST_SYSGATE_H
#define XML_HOST_SYSGATE_H

#include <stdint.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sysno.h>

static uint64_t enter_syscall(uint64_t nr, uint64_t a1, uint64_t a2, uint64_t a3, uint64_t a4,
                              uint64_t a5, uint64_t a6) {
    void* p;
    if (nr == SYS_OUTPUT) return (uint64_t)fputs((const char*)a1, stdout);
    if (nr != SYS_MMAP) return (uint64_t)-38;
    p = mmap((void*)a1, a2, (int)a3, (int)a4, (int)a5, (off_t)a6);
    return p == MAP_FAILED ? (uint64_t)-12 : (uint64_t)p;
}

#endif
