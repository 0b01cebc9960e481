/* Prints its arguments and environment as the kernel passed them and exits
 * with the status given as the first argument's length. */
#include <termcalls.h>

static void line(const char* label, const char* s) {
    napi_Output((WSTR)label);
    napi_Output((WSTR)(s ? s : "(null)"));
    napi_Output((WSTR) "\n");
}

int main(int argc, char** argv, char** envp) {
    extern char** environ;
    int i;
    for (i = 0; i < argc; i++) line("arg: ", argv[i]);
    line("argv[argc]: ", argv[argc]);
    for (i = 0; envp[i]; i++)
        if (envp[i][0] == 'N' && envp[i][1] == 'R' && envp[i][2] == 'V') line("env: ", envp[i]);
    line("environ is envp: ", environ == envp ? "yes" : "no");
    i = 0;
    if (argc > 1)
        while (argv[1][i]) i++;
    return i;
}
