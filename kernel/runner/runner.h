// The two builds of norvane-run. norvane-run itself is the console runner:
// linked statically, so that a console program starts without dynamic
// linking; it cannot open the window system's libraries and hands window
// programs to norvane-run-window, the same runner linked dynamically, which
// lies next to it.
#pragma once
#include "core/image.h"

#include <string>

// Opens a shared library (dlopen), or null with *why saying why not.
void* open_library(const char* soname, std::string* why);
// A function of an opened library, or null.
void* library_function(void* lib, const char* name);
// The user name of uid into out (n bytes); false when there is none.
bool user_name(unsigned uid, char* out, size_t n);
// Runs the image with norvane-run-window instead when this runner cannot
// serve it (a window program, --display, a program that creates windows):
// execs it with this command line; returns when this runner goes on.
void hand_over_if_needed(const LoadedImage& image, char** argv);
// The other runner's file when this one hands programs over to it (the run's
// confinement lets it be started), else empty; self is this runner's file.
std::string other_runner(const std::string& self);
