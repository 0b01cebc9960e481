/* Console image of the confinement tests: the attack (see confine_attacks.h)
 * from the main thread, a child of napi_Fork, or an image started by
 * napi_Execve; "stage2" is the image execed by the preload attack. */
#include "confine_attacks.h"

/* Waits until the process pid has ended (or is a zombie). */
static void wait_for(UINT64 pid) {
    NapiTaskInfo tasks[16];
    for (;;) {
        UINT64 n = napi_GetTaskList(tasks, 16), living = 0;
        for (UINT64 k = 0; k < n && k < 16; k++) living += tasks[k].pid == pid && tasks[k].process_status != 4;
        if (!living) return;
        napi_Sleep(20);
    }
}

int main(int argc, char** argv, char** envp) {
    struct Targets t;
    if (argc > 1 && !strcmp(argv[1], "stage2")) {
        stage2(argc, argv, envp);
        return 0;
    }
    if (!read_targets(argc, argv, &t)) {
        say("usage: %ld%s attack where secret outside port victim marker plt-offset root\n", 0, argv[0]);
        return 2;
    }
    if (!strcmp(t.where, "fork")) {
        UINT64 child = napi_Fork();
        if (child == 0) {
            t.where = "forked child";
            return run_attack(&t);
        }
        if ((int64_t)child > 0) wait_for(child);
        return 0;
    }
    if (!strcmp(t.where, "exec")) {
        argv[2] = "execed image";
        say("execve: %ld%s\n", (long)napi_Execve(argv[0], argv, envp), 0);
        return 1;
    }
    return run_attack(&t);
}
