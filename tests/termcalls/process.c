/* Processes and system information for real. Modes (argv[1]):
 *   info   prints what the system calls report as "key value" lines for the
 *          checker, checks buffer bounds, sleep and memory mapping itself;
 *   run    starts this image again ("child one two"), waits for it through
 *          the task list, starts a sleeping one and kills it, tries to kill
 *          processes of no concern, then sends a message and ends broken;
 *   exec   replaces itself with this image ("child via exec");
 *   child  prints its arguments;  sleep  sleeps a minute. */
#include <termcalls.h>
#include <errno.h>
#include <string.h>
#include "../common/check.h"

#define INFO_MAX 128 /* norvane-run's version and processor texts */
#define SELF "/img_termcalls_process.elf"

static NapiTaskInfo tasks[16];

static uint64_t task_count(void) { return napi_GetTaskList(tasks, 16); }

/* Waits up to 10 s for the run to come back to n tasks. */
static int wait_tasks(uint64_t n) {
    int i;
    for (i = 0; i < 1000; i++) {
        if (task_count() == n) return 1;
        napi_Sleep(10);
    }
    return 0;
}

static void bounded_text(const char* what, void (*fill)(WSTR)) {
    static char buf[2 * INFO_MAX];
    int i, intact = 1;
    memset(buf, '#', sizeof buf);
    fill(buf);
    for (i = INFO_MAX; i < (int)sizeof buf; i++) intact &= buf[i] == '#';
    check_true(what, strlen(buf) < INFO_MAX && intact);
    napi_Printf("%s %s\n", what, buf);
}

static int info(void) {
    TimeType tm;
    UserInfo user;
    uint64_t i, n, t0, t1;
    char* p;

    bounded_text("version", napi_GetSystemVersion);
    bounded_text("cpu", napi_GetCpuModel);
    napi_FlushTime();
    napi_GetTimeX(&tm);
    napi_Printf("timex %d %d %d %d %d %d %d %d %d\n", tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon,
                tm.tm_year, tm.tm_wday, tm.tm_yday, tm.tm_isdst);
    napi_Printf("time %lu\n", napi_GetTime());
    memset(&user, '#', sizeof user);
    napi_GetCurrentUser(&user);
    napi_Printf("user %s %u\n", user.name, (unsigned)user.user_type);
    napi_Printf("memory %lu\n", napi_GetMemorySize());

    n = napi_GetTaskList(tasks, 16);
    for (i = 0; i < n && i < 16; i++)
        napi_Printf("task %lu %lu %s %u %lu %lu\n", tasks[i].pid, tasks[i].ppid, tasks[i].process_name,
                    tasks[i].process_status, tasks[i].thread_count, tasks[i].memory_bytes);
    memset(tasks, '#', sizeof tasks);
    check_u64("task list, capacity 1: the number of tasks", napi_GetTaskList(tasks, 1), n);
    check_true("task list, capacity 1: one record", tasks[0].pid != 0x2323232323232323ULL && tasks[1].pid == 0x2323232323232323ULL);

    t0 = napi_GetTime();
    napi_Sleep(100);
    t1 = napi_GetTime();
    check_true("napi_Sleep(100) takes 100 ms", t1 - t0 >= 100 && t1 - t0 < 5000);

    p = (char*)napi_MapMemory(0, 8192, 0xffffffffu);
    check_true("map memory anywhere", p != 0);
    if (p) {
        check_true("mapped memory is zero", p[0] == 0 && p[8191] == 0);
        p[0] = p[8191] = 1;
        check_true("map over mapped memory", napi_MapMemory(p, 4096, 0) == 0);
        check_true("map at an unaligned address", napi_MapMemory(p + 1, 4096, 0) == 0);
    }
    check_true("map 0 bytes", napi_MapMemory(0, 0, 0) == 0);
    return check_done();
}

static int run(void) {
    WSTR child[] = {(WSTR)SELF, (WSTR) "child", (WSTR) "one", (WSTR) "two", 0};
    WSTR sleeper[] = {(WSTR)SELF, (WSTR) "sleep", 0};
    uint64_t pid;

    check_u64("alone: the shell and this program", task_count(), 2);
    pid = napi_RunArgs((WSTR)SELF, child);
    check_true("run with arguments", (int64_t)pid > 0);
    check_true("the child ends and leaves the list", wait_tasks(2));

    pid = napi_RunArgs((WSTR)SELF, sleeper);
    check_true("a sleeper runs", (int64_t)pid > 0 && wait_tasks(4));
    check_u64("kill it", napi_KillProcess(pid), 0);
    check_u64("it has gone", task_count(), 2);
    check_u64("kill it again", napi_KillProcess(pid), (uint64_t)-ESRCH);
    check_u64("kill process 0 (never a group)", napi_KillProcess(0), (uint64_t)-ESRCH);
    check_u64("kill -1 (never everything)", napi_KillProcess((uint64_t)-1), (uint64_t)-ESRCH);
    check_u64("run a missing image", napi_RunArgs((WSTR) "/none.elf", child), (uint64_t)-ENOENT);
    check_u64("run a file that is no image", napi_RunArgs((WSTR) "/CTestTestfile.cmake", child), (uint64_t)-ENOEXEC);
    check_u64("run a folder", napi_RunArgs((WSTR) "/", child), (uint64_t)-EISDIR);

    napi_SendAppMessage((WSTR) "Title", (WSTR) "the text");
    check_done();
    napi_Broken((WSTR) "all done");
    return 1; /* not reached */
}

int main(int argc, char** argv) {
    int i;
    if (argc > 1 && !strcmp(argv[1], "info")) return info();
    if (argc > 1 && !strcmp(argv[1], "run")) return run();
    if (argc > 1 && !strcmp(argv[1], "exec")) {
        WSTR args[] = {(WSTR)SELF, (WSTR) "child", (WSTR) "via", (WSTR) "exec", 0};
        check_u64("exec a missing image", napi_Execve((WSTR) "/none.elf", args, 0), (uint64_t)-ENOENT);
        napi_Execve((WSTR)SELF, args, 0);
        return 3; /* not reached */
    }
    if (argc > 1 && !strcmp(argv[1], "child")) {
        /* argv[0] is the name the starting program gave */
        napi_Output((WSTR)(strcmp(argv[0], SELF) ? "child (wrong argv[0]):" : "child:"));
        for (i = 2; i < argc; i++) napi_Printf(" %s", argv[i]);
        napi_EndLine();
        return 0;
    }
    if (argc > 1 && !strcmp(argv[1], "sleep")) napi_Sleep(60000);
    return 2;
}
