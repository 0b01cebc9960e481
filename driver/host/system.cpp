// The command processor of the driver's Linux host: the two folder commands
// the driver issues are carried out here, everything else runs in /bin/sh.
// SIGINT is caught once the driver asks, so that the driver outlives the
// command that Ctrl-C stops and can clean up.
#include "host.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char make_command[] = "mkdir ";
const char remove_command[] = "rmdir ";
const char remove_switches[] = " /s /q";

bool starts_with(const char* text, const char* head) { return strncmp(text, head, strlen(head)) == 0; }

// Removes everything inside the open folder fd; links are removed, not followed.
bool remove_contents(int fd) {
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    bool ok = true;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
        struct stat st;
        if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (sub < 0 || !remove_contents(sub) || unlinkat(dirfd(dir), name, AT_REMOVEDIR) != 0) ok = false;
        } else if (unlinkat(dirfd(dir), name, 0) != 0) {
            ok = false;
        }
    }
    closedir(dir);
    return ok;
}

int make_folder(const char* name) {
    if (mkdir(name, 0777) == 0) return 0;
    fprintf(stderr, "mkdir: cannot create folder '%s': %s\n", name, strerror(errno));
    return 1;
}

int remove_folder(const char* name) {
    int fd = open(name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0 || !remove_contents(fd) || rmdir(name) != 0) {
        fprintf(stderr, "rmdir: cannot remove folder '%s': %s\n", name, strerror(errno));
        return 1;
    }
    return 0;
}

volatile sig_atomic_t interrupted;

void note_interrupt(int) { interrupted = 1; }

// Runs the line with /bin/sh -c and waits for it. A caught SIGINT goes back to
// its default in the shell (exec resets it); an ignored one stays ignored.
int run_shell(const char* command) {
    char shell[] = "/bin/sh", option[] = "-c";
    char* argv[] = {shell, option, (char*)command, NULL};
    pid_t pid;
    if (posix_spawn(&pid, shell, NULL, NULL, argv, environ) != 0) return -1;
    int status;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
        if (WTERMSIG(status) == SIGINT) interrupted = 1;
        return 128 + WTERMSIG(status);
    }
    return -1;
}

}  // namespace

int host_system(const char* command) {
    fflush(stdout);
    size_t length = strlen(command);
    if (starts_with(command, make_command) && length > strlen(make_command))
        return make_folder(command + strlen(make_command));
    size_t switches = strlen(remove_switches);
    if (starts_with(command, remove_command) && length > strlen(remove_command) + switches &&
        strcmp(command + length - switches, remove_switches) == 0) {
        size_t name_length = length - strlen(remove_command) - switches;
        char* name = strndup(command + strlen(remove_command), name_length);
        if (!name) {
            fprintf(stderr, "rmdir: out of memory\n");
            return 1;
        }
        int result = remove_folder(name);
        free(name);
        return result;
    }
    return run_shell(command);
}

void host_catch_interrupt() {
    struct sigaction action, old;
    if (sigaction(SIGINT, NULL, &old) != 0 || old.sa_handler == SIG_IGN) return;
    memset(&action, 0, sizeof action);
    action.sa_handler = note_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, NULL);
}

bool host_interrupted() { return interrupted != 0; }
