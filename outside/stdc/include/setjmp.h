/* The library's setjmp.h, and the POSIX forms: _setjmp and _longjmp (no
 * signal mask), sigsetjmp and siglongjmp (the mask kept when asked). */
#include_next <setjmp.h>

#if !defined(NORVANE_STDC_SETJMP_H) && __POSIX_VISIBLE
#define NORVANE_STDC_SETJMP_H
#include <signal.h>
#ifdef __cplusplus
extern "C" {
#endif
int _setjmp(jmp_buf env) __attribute__((__returns_twice__));
void _longjmp(jmp_buf env, int value) __attribute__((__noreturn__));

/* The jump buffer, whether the mask was saved, and the mask. */
typedef struct {
    jmp_buf __env;
    int __saved;
    sigset_t __mask;
} sigjmp_buf[1];
int __nstd_sigsave(sigjmp_buf env, int save);
void siglongjmp(sigjmp_buf env, int value) __attribute__((__noreturn__));
#define sigsetjmp(env, save) (__nstd_sigsave((env), (save)), setjmp((env)->__env))
#ifdef __cplusplus
}
#endif
#endif
