// Tests of the driver's Linux host layer: directory search in the msvcrt
// manner, the command processor, SIGINT in a command, and the file checks.
// Runs in a scratch folder.
#include "../../driver/host/host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The entries a search yields, sorted, folders marked with a trailing '/'; "-1" if it fails.
std::string search(const char* pattern) {
    // The first entry is already in data when host_find_first succeeds, so the do-while records it
    // before asking host_find_next for more; a handle of -1 means nothing matched or the folder
    // could not be read.
    host_find_data data;
    intptr_t handle = host_find_first(pattern, &data);
    if (handle == -1)
        return "-1";
    std::vector<std::string> names;
    // Bit 0x10 of attrib marks a folder; sorting afterwards makes the result independent of the
    // order the host lists entries in.
    do
        names.push_back(std::string(data.name) + (data.attrib & 0x10 ? "/" : ""));
    while (host_find_next(handle, &data) == 0);
    host_find_close(handle);
    std::sort(names.begin(), names.end());
    std::string all;
    for (const std::string& name : names)
        all += (all.empty() ? "" : " ") + name;
    return all;
}

bool exists(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0;
}

void make(const char* path) { fclose(fopen(path, "w")); }

struct SearchCase {
    const char* pattern;
    const char* entries;
};

// Backslash and slash both work as separators. The listing includes "." and "..", marks the link
// to sub as a folder and the dangling link as a plain entry, and fails when the folder is missing
// or is a file.
const SearchCase search_cases[] = {
    {"f\\*", "../ ./ a.o b.txt broken link/ sub/"},
    {"f/*", "../ ./ a.o b.txt broken link/ sub/"},
    {"./f\\sub/*", "../ ./ x.o"},
    {"f\\*.o", "a.o"},
    {"missing\\*", "-1"},
    {"f\\a.o\\*", "-1"},
};

struct CommandCase {
    const char* command;
    int status;
    const char* present;  // a path that must exist afterwards, or ""
    const char* absent;   // a path that must not exist afterwards, or ""
};

// The cases run in order on one folder, so each repeat sees what the one before it left: the
// second mkdir finds "made" there and fails with 1. A shell ended by a signal reports 128 plus its
// number, so 137 for signal 9.
const CommandCase command_cases[] = {
    {"mkdir made", 0, "made", ""},
    {"mkdir made", 1, "made", ""},
    {"rmdir made /s /q", 0, "", "made"},
    {"rmdir made /s /q", 1, "", "made"},
    {"rmdir tree /s /q", 0, "keep/precious", "tree"},  // the link inside is removed, not followed
    {"exit 3", 3, "", ""},
    {"kill -9 $$", 128 + 9, "", ""},
    {"echo hi > shell.txt", 0, "shell.txt", ""},
    {"mkdir a b", 0, "a b", ""},  // the rest of the line is the folder name
};

enum FileCheck { EXISTS,
                 IS_FOLDER,
                 IS_IMAGE };

struct FileCase {
    FileCheck check;
    const char* path;
    bool expected;
};

// By these expectations, existence does not follow links (a dangling link exists), the folder
// check does follow them, and the image check rejects a link even to a real image.
const FileCase file_cases[] = {
    {EXISTS, "f/a.o", true},
    {EXISTS, "f/broken", true},
    {EXISTS, "missing", false},
    {IS_FOLDER, "f", true},
    {IS_FOLDER, "f/link", true},
    {IS_FOLDER, "f/a.o", false},
    {IS_FOLDER, "f/broken", false},
    {IS_FOLDER, "missing", false},
    {IS_IMAGE, "image", true},
    {IS_IMAGE, "image-link", false},
    {IS_IMAGE, "f/a.o", false},
    {IS_IMAGE, "f", false},
    {IS_IMAGE, "missing", false},
};

bool check_file(FileCheck check, const char* path) {
    switch (check) {
    case EXISTS: return host_exists(path);
    case IS_FOLDER: return host_is_folder(path);
    // The literal is split because a hex escape takes every hex digit after it, and "\x7fE" would
    // be one escape out of range.
    case IS_IMAGE: return host_file_begins_with(path,
                                                "\x7f"
                                                "ELF",
                                                4);
    }
    // Reached only for a value outside the enum.
    return false;
}

}  // namespace

int main() {
    // mkdtemp writes the created name into the array, so scratch later holds the real path that is
    // removed.
    char scratch[] = "/tmp/trelk-host-XXXXXX";
    if (!mkdtemp(scratch) || chdir(scratch) != 0) {
        perror("scratch folder");
        return 1;
    }
    mkdir("f", 0777);
    mkdir("f/sub", 0777);
    make("f/a.o");
    make("f/b.txt");
    make("f/sub/x.o");
    symlink("sub", "f/link");
    symlink("nowhere", "f/broken");
    mkdir("tree", 0777);
    mkdir("tree/deep", 0777);
    make("tree/deep/file");
    mkdir("keep", 0777);
    make("keep/precious");
    // The link leads out of tree into keep, so the rmdir case can show that keep/precious
    // survives.
    symlink("../keep", "tree/deep/keep-link");
    FILE* image = fopen("image", "w");
    fputs(
        "\x7f"
        "ELF and the rest",
        image);
    fclose(image);
    symlink("image", "image-link");

    // Every case runs and only a count is kept, so one run reports all mismatches.
    int failures = 0;
    for (const SearchCase& c : search_cases) {
        std::string got = search(c.pattern);
        if (got != c.entries) {
            printf("FAIL search %s: got \"%s\", expected \"%s\"\n", c.pattern, got.c_str(), c.entries);
            failures++;
        }
    }
    for (const CommandCase& c : command_cases) {
        int status = host_system(c.command);
        // An empty path means that side is not checked.
        bool present_ok = !*c.present || exists(c.present);
        bool absent_ok = !*c.absent || !exists(c.absent);
        if (status != c.status || !present_ok || !absent_ok) {
            printf("FAIL command \"%s\": status %d (expected %d)%s%s\n", c.command, status, c.status,
                   present_ok ? "" : ", expected path missing", absent_ok ? "" : ", path left behind");
            failures++;
        }
    }
    for (const FileCase& c : file_cases) {
        if (check_file(c.check, c.path) != c.expected) {
            printf("FAIL file check %d on %s: expected %d\n", c.check, c.path, c.expected);
            failures++;
        }
    }
    // A command that SIGINT ends counts as an interrupt of the driver.
    host_catch_interrupt();
    if (host_interrupted() || host_system("exit 0") != 0 || host_interrupted()) {
        printf("FAIL interrupt noted before any came\n");
        failures++;
    }
    // The shell killing itself with SIGINT gives 130, and the driver must then report an
    // interrupt.
    if (host_system("kill -INT $$") != 128 + 2 || !host_interrupted()) {
        printf("FAIL a command ended by SIGINT is not noted as an interrupt\n");
        failures++;
    }
    // Leaving the scratch folder comes before deleting it; a failed removal is printed but does
    // not change the exit status.
    if (chdir("/tmp") != 0 || host_system((std::string("rm -rf ") + scratch).c_str()) != 0)
        printf("could not remove %s\n", scratch);
    return failures ? 1 : 0;
}
