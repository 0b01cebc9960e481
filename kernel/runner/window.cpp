// norvane-run-window: the runner with the window system's libraries.
#include "runner/runner.h"

#include <dlfcn.h>
#include <pwd.h>

#include <cstdio>

void* open_library(const char* soname, std::string* why) {
    // RTLD_NOW resolves every symbol at open, so a missing symbol fails here with dlerror's text
    // in *why rather than at a later call.
    void* lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!lib) *why = dlerror();
    return lib;
}

void* library_function(void* lib, const char* name) { return dlsym(lib, name); }

// This runner serves every image itself, so it never hands over.
void hand_over_if_needed(const LoadedImage&, char**) {}

std::string other_runner(const std::string&) { return ""; }

bool user_name(unsigned uid, char* out, size_t n) {
    struct passwd pw, *found = nullptr;
    char buf[4096];
    // The result is false when the lookup errs or no user has this uid; snprintf cuts the name to
    // n bytes.
    if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) != 0 || !found) return false;
    snprintf(out, n, "%s", found->pw_name);
    return true;
}
