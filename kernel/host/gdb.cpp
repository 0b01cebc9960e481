// --gdb: hands the command line, without --gdb, to norvane-gdb in this
// program's own folder, which starts gdb on norvane-run with the image's symbols.
#include "host/gdb.h"

#include "host/message.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

void exec_gdb(int argc, char** argv, int at) {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) die("--gdb: cannot find norvane-run's own folder: %s", strerror(errno));
    self[n] = 0;
    std::string script(self);
    script = script.substr(0, script.rfind('/') + 1) + "norvane-gdb";
    std::vector<char*> args{(char*)script.c_str()};
    for (int i = 1; i < argc; i++)
        if (i != at) args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(script.c_str(), args.data());
    die("--gdb: cannot start %s: %s", script.c_str(), strerror(errno));
}
