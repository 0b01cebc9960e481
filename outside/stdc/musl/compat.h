/* What the pieces of musl built into the standard environment expect of
 * musl's own build, over this C library: symbol visibility, and the few
 * internal helpers they call. Included first in each of them. */
#ifndef NORVANE_MUSL_COMPAT_H
#define NORVANE_MUSL_COMPAT_H

#define hidden __attribute__((__visibility__("hidden")))
/* The 64-bit and __xpg_ aliases are names this library does not use. */
#define weak_alias(old, new)

#include <math.h>
#include <string.h>

#define CHARCLASS_NAME_MAX 14 /* as musl's limits.h */

/* The library's math.h makes log2 a macro over log; log2 is a function here. */
#undef log2

/* lgammal's sign goes to this library's signgam. */
#define __signgam (*__signgam())

static inline char* __strchrnul(const char* s, int c) {
    char* p = strchr(s, c);
    return p ? p : (char*)s + strlen(s);
}

#endif
