/* Stand-in for clang, clang++ and lld in the driver's tests; built for Linux
 * and, with MinGW-w64, for Windows (run under Wine).
 *
 * Appends one line to the file named by TRELK_STANDIN_LOG: its own name
 * (without folder and ".exe") and its arguments, each quoted as Python's
 * shlex.quote does, so the line shows where every argument begins and ends.
 * Then it creates the file named after -o. It fails (exit 1, no file) when a
 * compile input, or the link output, has a file name beginning with "bad".
 * A compile of an input whose file name begins with "slow" waits, after the
 * log line, until the file named by TRELK_STANDIN_RELEASE exists (at most two
 * minutes): the test interrupts the driver meanwhile.
 *
 * The Windows build has the wide entry point, so that its arguments arrive in
 * full Unicode; they are logged and used in UTF-8.
 *
 * Windows build with TRELK_BRIDGE set to a folder: instead, it hands its
 * command to the real tool on the Linux side. It writes a request
 * "req-<pid>" (tool, current folder, arguments, each zero-terminated) into the
 * folder and waits for the answer "res-<pid>" (exit status on the first line,
 * then the tool's output), which the test's helper writes. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

static FILE* open_file(const char* path, const char* mode) {
#ifdef _WIN32
    wchar_t wide_path[4096], wide_mode[8];
    if (!MultiByteToWideChar(CP_UTF8, 0, path, -1, wide_path, 4096) || !MultiByteToWideChar(CP_UTF8, 0, mode, -1, wide_mode, 8))
        return NULL;
    return _wfopen(wide_path, wide_mode);
#else
    return fopen(path, mode);
#endif
}

static void sleep_a_little(void) {
#ifdef _WIN32
    Sleep(10);
#else
    usleep(10000);
#endif
}

/* Waits until the release file exists. */
static void wait_for_release(void) {
    const char* release = getenv("TRELK_STANDIN_RELEASE");
    for (int waited = 0; release && waited < 120000; waited += 10) {
        FILE* f = open_file(release, "rb");
        if (f) {
            fclose(f);
            return;
        }
        sleep_a_little();
    }
}

static int is_separator(char c) { return c == '/' || c == '\\'; }

static const char* base_name(const char* path) {
    const char* base = path;
    for (const char* p = path; *p; p++)
        if (is_separator(*p))
            base = p + 1;
    return base;
}

static int is_plain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c != 0 && strchr("_@%+=:,./-", c) != NULL);
}

static void put_quoted(FILE* f, const char* arg) {
    int plain = *arg != 0;
    for (const char* p = arg; *p && plain; p++)
        plain = is_plain(*p);
    if (plain) {
        fputs(arg, f);
        return;
    }
    fputc('\'', f);
    for (const char* p = arg; *p; p++) {
        if (*p == '\'')
            fputs("'\"'\"'", f);
        else
            fputc(*p, f);
    }
    fputc('\'', f);
}

#ifdef _WIN32
static int bridge(const char* folder, const char* name, int argc, char** argv) {
    char cwd[4096], request_tmp[4096], request[4096], answer[4096];
    wchar_t wide_cwd[4096];
    unsigned long id = GetCurrentProcessId();
    GetCurrentDirectoryW(4096, wide_cwd);
    WideCharToMultiByte(CP_UTF8, 0, wide_cwd, -1, cwd, sizeof cwd, NULL, NULL);
    snprintf(request_tmp, sizeof request_tmp, "%s\\req-%lu.tmp", folder, id);
    snprintf(request, sizeof request, "%s\\req-%lu", folder, id);
    snprintf(answer, sizeof answer, "%s\\res-%lu", folder, id);
    FILE* f = fopen(request_tmp, "wb");
    if (!f) {
        fprintf(stderr, "stand-in: cannot write %s\n", request_tmp);
        return 1;
    }
    fwrite(name, 1, strlen(name) + 1, f);
    fwrite(cwd, 1, strlen(cwd) + 1, f);
    for (int i = 1; i < argc; i++)
        fwrite(argv[i], 1, strlen(argv[i]) + 1, f);
    fclose(f);
    if (!MoveFileA(request_tmp, request)) {
        fprintf(stderr, "stand-in: cannot post %s\n", request);
        return 1;
    }
    for (int waited = 0; !(f = fopen(answer, "rb")); waited += 10) {
        if (waited > 300000) {
            fprintf(stderr, "stand-in: no answer in %s\n", answer);
            return 1;
        }
        Sleep(10);
    }
    int status = 1;
    if (fscanf(f, "%d", &status) != 1)
        status = 1;
    fgetc(f);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        fwrite(buffer, 1, n, stderr);
    fclose(f);
    DeleteFileA(answer);
    return status;
}
#endif

static int standin(int argc, char** argv) {
    char name[256];
    snprintf(name, sizeof name, "%s", base_name(argv[0]));
    size_t length = strlen(name);
    if (length > 4 && (strcmp(name + length - 4, ".exe") == 0 || strcmp(name + length - 4, ".EXE") == 0))
        name[length - 4] = 0;

#ifdef _WIN32
    const char* bridge_folder = getenv("TRELK_BRIDGE");
    if (bridge_folder)
        return bridge(bridge_folder, name, argc, argv);
#endif

    const char* log = getenv("TRELK_STANDIN_LOG");
    if (log) {
        FILE* f = open_file(log, "ab");
        if (!f) {
            fprintf(stderr, "stand-in: cannot open %s\n", log);
            return 1;
        }
        fputs(name, f);
        for (int i = 1; i < argc; i++) {
            fputc(' ', f);
            put_quoted(f, argv[i]);
        }
        fputc('\n', f);
        fclose(f);
    }

    const char* output = NULL;
    int bad_input = 0, slow_input = 0;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-o") == 0 && i + 1 < argc)
            output = argv[++i];
        else if (argv[i][0] != '-' && strncmp(base_name(argv[i]), "bad", 3) == 0)
            bad_input = 1;
        else if (argv[i][0] != '-' && strncmp(base_name(argv[i]), "slow", 4) == 0)
            slow_input = 1;
    }
    int is_linker = strcmp(name, "lld") == 0;
    if (!is_linker && slow_input)
        wait_for_release();
    if ((!is_linker && bad_input) || (is_linker && output && strncmp(base_name(output), "bad", 3) == 0)) {
        fprintf(stderr, "stand-in %s: failing as asked\n", name);
        return 1;
    }
    if (output) {
        FILE* f = open_file(output, "wb");
        if (!f) {
            fprintf(stderr, "stand-in %s: cannot create %s\n", name, output);
            return 1;
        }
        fputs("stand-in output\n", f);
        fclose(f);
    }
    return 0;
}

#ifdef _WIN32
int wmain(int argc, wchar_t** wargv) {
    char** argv = calloc(argc + 1, sizeof(char*));
    for (int i = 0; argv && i < argc; i++) {
        int size = WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, NULL, 0, NULL, NULL);
        argv[i] = malloc(size > 0 ? size : 1);
        if (!argv[i] || !WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, argv[i], size, NULL, NULL))
            return 1;
    }
    return argv ? standin(argc, argv) : 1;
}
#else
int main(int argc, char** argv) { return standin(argc, argv); }
#endif
