/* Reaches one cap of the run (argument: memory, processes, files or cpu) and
 * says how the system answered. tests/confine.cmake runs it with small caps. */
#include <sysgate.h>
#include <termcalls.h>
#include <fcntl.h>
#include <unistd.h>
#include <errno.h>
#include <string.h>
#include <stdio.h>

static void say(const char* s) { enter_syscall(SYS_OUTPUT, (uint64_t)s, 0, 0, 0, 0, 0); }

int main(int argc, char** argv) {
    const char* what = argc > 1 ? argv[1] : "";
    char line[96];
    if (!strcmp(what, "memory")) { /* 64 blocks of 64 MiB, each touched */
        for (int i = 0; i < 64; i++) {
            char* p = (char*)napi_MapMemory(0, 64ull << 20, 0);
            if (!p) {
                say("memory refused\n");
                return 0;
            }
            p[0] = 1;
        }
        say("memory not refused\n");
    } else if (!strcmp(what, "processes")) { /* children that wait a little */
        for (int i = 0; i < 64; i++) {
            int64_t pid = (int64_t)napi_Fork();
            if (pid == 0) {
                napi_Sleep(2000);
                return 0;
            }
            if (pid < 0) {
                snprintf(line, sizeof line, "processes refused: %s\n", pid == -EAGAIN ? "EAGAIN" : "other error");
                say(line);
                return 0;
            }
        }
        say("processes not refused\n");
    } else if (!strcmp(what, "files")) {
        for (int i = 0; i < 4096; i++) {
            if (open("/", O_RDONLY | O_DIRECTORY) < 0) {
                snprintf(line, sizeof line, "files refused: %s\n", errno == EMFILE ? "EMFILE" : "other error");
                say(line);
                return 0;
            }
        }
        say("files not refused\n");
    } else if (!strcmp(what, "cpu")) {
        for (volatile uint64_t i = 0;; i++) {
        }
    }
    return 1;
}
