/* Stream functions the library has under other names or not at all:
 * getline and getdelim, the stream locks (one thread: nothing to wait
 * for), popen (no pipes: ENOSYS), and the err/warn messages. */
#include <err.h>
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "glue.h"

ssize_t __getdelim(char**, size_t*, int, FILE*);

ssize_t getdelim(char** line, size_t* size, int delim, FILE* stream) {
    if (!line || !size || !stream) return __nstd_fail(EINVAL);
    return __getdelim(line, size, delim, stream);
}

ssize_t getline(char** line, size_t* size, FILE* stream) { return getdelim(line, size, '\n', stream); }

/* The program's own thread is the only one that runs its code: a stream is
 * never held by another, so locking always succeeds at once. */
void flockfile(FILE* stream) { (void)stream; }
int ftrylockfile(FILE* stream) {
    (void)stream;
    return 0;
}
void funlockfile(FILE* stream) { (void)stream; }

/* A command's output needs a pipe to another process, which the system does
 * not make: null with ENOSYS (EINVAL for a mode other than "r" or "w"). */
FILE* popen(const char* command, const char* mode) {
    (void)command;
    if (!mode || (strcmp(mode, "r") && strcmp(mode, "w") && strcmp(mode, "re") && strcmp(mode, "we")))
        return __nstd_fail(EINVAL), NULL;
    return __nstd_fail(ENOSYS), NULL;
}

/* No stream comes from popen: any stream is ECHILD's "not a command". */
int pclose(FILE* stream) {
    (void)stream;
    return (int)__nstd_fail(ECHILD);
}

extern const char* __progname;

static void message(const char* format, va_list args, int with_error) {
    int saved = errno;
    fprintf(stderr, "%s: ", __progname && *__progname ? __progname : "program");
    if (format) vfprintf(stderr, format, args);
    if (with_error) fprintf(stderr, "%s%s", format ? ": " : "", strerror(saved));
    fputc('\n', stderr);
}

void vwarn(const char* format, va_list args) { message(format, args, 1); }
void vwarnx(const char* format, va_list args) { message(format, args, 0); }
void verr(int status, const char* format, va_list args) {
    message(format, args, 1);
    exit(status);
}
void verrx(int status, const char* format, va_list args) {
    message(format, args, 0);
    exit(status);
}

void warn(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vwarn(format, args);
    va_end(args);
}
void warnx(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vwarnx(format, args);
    va_end(args);
}
void err(int status, const char* format, ...) {
    va_list args;
    va_start(args, format);
    verr(status, format, args);
}
void errx(int status, const char* format, ...) {
    va_list args;
    va_start(args, format);
    verrx(status, format, args);
}
