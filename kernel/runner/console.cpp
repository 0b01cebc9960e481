// norvane-run, the console runner (linked statically): window programs go
// to norvane-run-window next to it.
#include "runner/runner.h"

#include "core/confine.h"
#include "core/options.h"
#include "host/message.h"

#include <pwd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>
#include <unistd.h>

namespace {

constexpr char WINDOW_RUNNER[] = "norvane-run-window";

}  // namespace

void* open_library(const char* soname, std::string* why) {
    *why = std::string(soname) + ": window libraries are opened by " + WINDOW_RUNNER +
           ", which runs programs that create windows";
    return nullptr;
}

void* library_function(void*, const char*) { return nullptr; }

// From /etc/passwd itself: a static program cannot load the other sources
// of user names that the system's name service may list.
bool user_name(unsigned uid, char* out, size_t n) {
    FILE* f = fopen("/etc/passwd", "re");
    if (!f) return false;
    struct passwd pw, *found = nullptr;
    char buf[4096];
    bool ok = false;
    while (!ok && fgetpwent_r(f, &pw, buf, sizeof buf, &found) == 0 && found)
        if (found->pw_uid == uid) ok = snprintf(out, n, "%s", found->pw_name) >= 0;
    fclose(f);
    return ok;
}

std::string other_runner(const std::string& self) {
    return self.empty() ? "" : self.substr(0, self.rfind('/') + 1) + WINDOW_RUNNER;
}

// A program that reaches window creation other than by a direct call finds
// the window libraries missing (pictures, SVG) and is told why.
void hand_over_if_needed(const LoadedImage& image, char** argv) {
    if (!image.gui && !g_opt.display && !image_calls(image_lookup("napi_CreateWindow"))) return;
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string runner = other_runner(n > 0 ? std::string(self, (size_t)n) : "");
    if (runner.empty()) die("cannot find norvane-run's own folder for %s", WINDOW_RUNNER);
    std::vector<std::string> args = first_process_argv(argv);
    std::vector<char*> av;
    for (std::string& a : args) av.push_back(a.data());
    av.push_back(nullptr);
    execv(runner.c_str(), av.data());
    die("cannot start %s for this window program: %s", runner.c_str(), strerror(errno));
}
