/* Raw Linux system calls from a guest program, around norvane-run's services:
 * a stub of Linux's calling sequence copied into a page the program maps
 * executable. For tests that act as a hostile program would. */
#ifndef NORVANE_TEST_RAWCALL_H
#define NORVANE_TEST_RAWCALL_H

#include <sysgate.h>
#include <string.h>

typedef long (*rawcall_fn)(long nr, long a, long b, long c, long d, long e, long f);

/* The stub: a call number and six arguments to the registers Linux takes. */
static rawcall_fn rawcall_setup(void) {
    static const unsigned char stub[] = {0x48, 0x89, 0xf8, 0x48, 0x89, 0xf7, 0x48, 0x89, 0xd6,
                                         0x48, 0x89, 0xca, 0x4d, 0x89, 0xc2, 0x4d, 0x89, 0xc8,
                                         0x4c, 0x8b, 0x4c, 0x24, 0x08, 0x0f, 0x05, 0xc3};
    /* mmap(0, 4096, read|write|exec, private|anonymous, -1, 0) */
    unsigned char* page = (unsigned char*)enter_syscall(9, 0, 4096, 7, 0x22, (uint64_t)-1, 0);
    memcpy(page, stub, sizeof stub);
    return (rawcall_fn)page;
}

#endif
