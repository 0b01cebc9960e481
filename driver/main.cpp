// TRELK, the kit's compiler driver: compiles C or C++ sources for Norvane with
// clang into a temporary folder, then links them with lld, the runtime objects
// of the kit's runtime folder, the allocator archive and the start object.
// It runs in the kit folder, which holds include/, obj-tui/ and obj-gui/.
// Arguments and names are UTF-8 inside; the host layer (host/) meets the
// system: POSIX on Linux, the wide-character calls on Windows.
//
// One source, four programs: TRELK_CPP (1: C++, 0: C) and TRELK_GUI (1: window
// programs, 0: console programs) choose the compiler, the language standard,
// the runtime folder and the start object.
//
// Exit status: 0 when every command succeeded, 1 when a compile or the link
// failed, 2 when the build cannot start (nothing is run then), 130 when
// Ctrl-C stopped it.

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host/host.h"

#if TRELK_CPP
#define TRELK_LANGUAGE "C++"
#define TRELK_COMPILER "clang++"
#define TRELK_STANDARD "-std=c++11"
#else
#define TRELK_LANGUAGE "C"
#define TRELK_COMPILER "clang"
#define TRELK_STANDARD "-std=c11"
#endif

#if TRELK_CPP && TRELK_GUI
#define TRELK_NAME "trelk-cpp-gui"
#elif TRELK_CPP
#define TRELK_NAME "trelk-cpp-tui"
#elif TRELK_GUI
#define TRELK_NAME "trelk-c-gui"
#else
#define TRELK_NAME "trelk-c-tui"
#endif

#if TRELK_GUI
#define TRELK_KIND "window"
#define TRELK_RUNTIME_FOLDER "./obj-gui"
#define TRELK_START_OBJECT "start.cpp.o"
#else
#define TRELK_KIND "console"
#define TRELK_RUNTIME_FOLDER "./obj-tui"
#define TRELK_START_OBJECT "termentry.cpp.o"
#endif

static const char compile_head[] = TRELK_COMPILER " --target=x86_64-unknown-elf ";
static const char compile_options[] =
    "-Wall -ffreestanding -fno-builtin -m64 " TRELK_STANDARD
    " -fno-stack-protector -fno-exceptions "
    "-fshort-wchar -nostdinc -I ./include -Wno-writable-strings -D __NORVANE_OS__ -c ";
static const char link_head[] = "lld -flavor gnu -m elf_x86_64 -Ttext=0x200000 ";
static const char runtime_folder[] = TRELK_RUNTIME_FOLDER;
static const char allocator_archive[] = TRELK_RUNTIME_FOLDER "/liballoc-x86_64.a ";
static const char start_object[] = TRELK_RUNTIME_FOLDER "/" TRELK_START_OBJECT " ";
static const char temp_folder[] = "trelk-temp-out";
static const char object_prefix[] = "./trelk-temp-out/";
static const char object_suffix[] = ".o";
static const char object_separator[] = " -o ";
static const char output_marker[] = "-o ";

static const char product_line[] = "Omberlin Norvane C/C++ Compiler";
static const char version_line[] = "Omberlin Norvane C/C++ Compiler 2026v4";
static const char copyright_line[] = "Copyright (C) 2026 Omberlin. All rights reserved.";
static const char credit_line[] = "Produced by Omberlin for the Norvane operating system.";
static const char download_line[] =
    "To learn how to build a Norvane application, download the Norvane API reference "
    "from https://omberlin.example/norvane/downloads";
static const char clang_line[] = "Please install Clang 18.1.8 or higher version compiler first when you use TRELK.";
// --help (also the manual page's text).
static const char help_text[] =
    "usage: " TRELK_NAME " [options] inputs -o output\n"
    "Builds " TRELK_LANGUAGE " sources into one Norvane " TRELK_KIND " program image.\n"
    "Compiles each with clang and links them with lld and the kit's runtime. Run\n"
    "it in the kit folder (the one that holds include, obj-tui and obj-gui).\n"
    "\n"
    "  options         compiler options (-O2, -g, -DNAME, -I DIR, ...), before the\n"
    "                  inputs; each is passed to every compile\n"
    "  inputs          the " TRELK_LANGUAGE " source files\n"
    "  -o output       the image to write (arguments after it are not read)\n"
    "  -h, --help      show this text\n"
    "  -v, --version   show the version\n"
    "\n"
    "The four drivers: trelk-c-tui, trelk-cpp-tui (console programs in C, C++),\n"
    "trelk-c-gui, trelk-cpp-gui (window programs). The standard C and C++\n"
    "libraries are the standard environment's: trelk-std-cc and trelk-std-c++.\n"
    "Exit status: 0 built, 1 a compile or the link failed, 2 a bad command line.\n";

#define MAX_ARGUMENT_COUNT 256
#define NAME_SIZE 256
#define COMPILE_COMMAND_SIZE 512
#define LINK_COMMAND_SIZE 65536
#ifdef _WIN32
// cmd.exe takes command lines of at most 8191 characters; it does not run a
// longer one.
#define LINK_COMMAND_LIMIT 8191
#else
#define LINK_COMMAND_LIMIT (LINK_COMMAND_SIZE - 1)
#endif
#define FOLDER_COMMAND_SIZE 256
#define AUTO_OBJECT_PATH_SIZE 512
#define WALK_PATH_SIZE 1024

static const int MAX_AUTO_OBJECT_FILE_COUNT = 512;

#define EXIT_BUILD_FAILED 1
#define EXIT_BAD_COMMAND_LINE 2
#define EXIT_INTERRUPTED 130

// An image as lld writes it begins with the ELF magic; only such a file is
// removed as the stale output of a failed build.
static const char image_magic[] = "\177ELF";

// Options that clang reads with the next argument as their value: the pair is
// passed to every compile, the value never taken as an input.
// clang-format off
static const char* const options_with_value[] = {
    "-D", "-U", "-I", "-include", "-imacros", "-isystem", "-iquote", "-idirafter", "-iprefix",
    "-iwithprefix", "-iwithprefixbefore", "-isysroot", "-cxx-isystem", "-include-pch", "-ivfsoverlay",
    "-x", "-MF", "-MT", "-MQ", "-MJ", "-Xclang", "-Xlinker", "-Xassembler", "-Xpreprocessor",
    "-Xanalyzer", "-mllvm", "-target", "-arch", "-F", "-B", "-L", "-l", "-T", "-u", "-z", "-e", "-A",
    "-working-directory", "-serialize-diagnostics", "-dependency-file", "-dependency-dot",
};
// clang-format on

static char* compile_arg[MAX_ARGUMENT_COUNT];
static int input_arg_count;
static char* input_file_name[MAX_ARGUMENT_COUNT];
static int input_file_count;
static char* object_file_name[MAX_ARGUMENT_COUNT];
static char output_file_name[NAME_SIZE];

static char auto_object_file_list[MAX_AUTO_OBJECT_FILE_COUNT][AUTO_OBJECT_PATH_SIZE];
static int auto_object_file_count;
static bool auto_object_walk_failed;

static char link_command[LINK_COMMAND_SIZE];

// ---------------------------------------------------------------------------
// Messages

// Writes one line "trelk: <message>" to standard error.
static void report(const char* format, ...) {
    char line[4096];
    va_list args;
    va_start(args, format);
    int length = snprintf(line, sizeof line, "trelk: ");
    vsnprintf(line + length, sizeof line - length - 1, format, args);
    va_end(args);
    strcat(line, "\n");
    host_write(stderr, line);
}

static void print_line(const char* line) {
    fputs(line, stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

// ---------------------------------------------------------------------------
// Command lines

// A command line being built in a fixed buffer. length counts what the whole
// command needs even after it stopped fitting, so a message can name it.
struct Command {
    char* text;
    size_t size;
    size_t length;
    bool fits;
    const char* unpassable;  // an argument the command processor cannot pass
};

static void command_start(Command* command, char* buffer, size_t size) {
    memset(buffer, 0, size);
    command->text = buffer;
    command->size = size;
    command->length = 0;
    command->fits = true;
    command->unpassable = NULL;
}

static void command_add_char(Command* command, char c) {
    if (command->length + 1 < command->size) command->text[command->length] = c;
    else command->fits = false;
    command->length++;
}

static void command_add(Command* command, const char* text) {
    for (; *text; text++) command_add_char(command, *text);
}

#ifdef _WIN32

// cmd.exe: these characters are escaped with ^ so that cmd passes them on.
static bool is_cmd_special(char c) { return c != 0 && strchr("()%!^\"<>&|", c) != NULL; }

static void command_add_cmd_char(Command* command, char c) {
    if (is_cmd_special(c)) command_add_char(command, '^');
    command_add_char(command, c);
}

static void command_add_backslashes(Command* command, size_t count) {
    for (size_t i = 0; i < count; i++) command_add_char(command, '\\');
}

// Adds one argument so that cmd.exe runs nothing of it and the program's
// CommandLineToArgv rules give it back unchanged. A plain argument is added
// as it stands. Otherwise it is quoted (backslashes before a quote doubled,
// inner quotes as \"), each % stands outside the quotes so that no %name% can
// expand, and every cmd.exe special character gets a ^.
static void command_add_arg(Command* command, const char* arg) {
    if (strpbrk(arg, "\r\n")) {
        command->unpassable = arg;  // cmd.exe ends the command at a line break
        return;
    }
    if (*arg && !strpbrk(arg, " \t\"()%!^<>&|")) {
        command_add(command, arg);
        return;
    }
    command_add_cmd_char(command, '"');
    size_t backslashes = 0;
    for (const char* p = arg; *p; p++) {
        if (*p == '\\') {
            backslashes++;
            continue;
        }
        if (*p == '"') {
            command_add_backslashes(command, backslashes * 2 + 1);
            command_add_cmd_char(command, '"');
        } else if (*p == '%') {
            command_add_backslashes(command, backslashes * 2);
            command_add_cmd_char(command, '"');
            command_add_cmd_char(command, '%');
            command_add_cmd_char(command, '"');
        } else {
            command_add_backslashes(command, backslashes);
            command_add_cmd_char(command, *p);
        }
        backslashes = 0;
    }
    command_add_backslashes(command, backslashes * 2);
    command_add_cmd_char(command, '"');
}

#else

// Characters that the POSIX shell takes as they stand in a word.
static bool is_shell_plain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != 0 && strchr("@%+=:,./_-", c) != NULL);
}

// Adds one argument so that the shell passes it on as exactly one word: a
// plain argument as it stands, anything else in single quotes (a ' inside
// becomes '\'').
static void command_add_arg(Command* command, const char* arg) {
    bool plain = *arg != 0;
    for (const char* p = arg; *p && plain; p++) plain = is_shell_plain(*p);
    if (plain) {
        command_add(command, arg);
        return;
    }
    command_add_char(command, '\'');
    for (const char* p = arg; *p; p++) {
        if (*p == '\'') command_add(command, "'\\''");
        else command_add_char(command, *p);
    }
    command_add_char(command, '\'');
}

#endif

// Adds a file name as one argument. clang and lld read an argument that
// begins with @ as a file of further arguments, so such a name is written
// ./@name, which names the same file (the quoting may start after the ./).
static void command_add_path(Command* command, const char* path) {
    if (path[0] == '@') command_add(command, "./");
    command_add_arg(command, path);
}

// Runs one command line through the host's command processor; its exit status.
static int run_command(const char* command) {
    fflush(stdout);
    return host_system(command);
}

// ---------------------------------------------------------------------------
// Runtime object discovery

static bool has_suffix(const char* str, const char* suffix) {
    size_t length = strlen(str), suffix_length = strlen(suffix);
    return length >= suffix_length && memcmp(str + length - suffix_length, suffix, suffix_length) == 0;
}

// The start objects, named on the link command in their own place.
static bool should_skip_object_file(const char* path) {
    return strcmp(path, "start.cpp.o") == 0 || strcmp(path, "termentry.cpp.o") == 0 ||
           has_suffix(path, "/start.cpp.o") || has_suffix(path, "/termentry.cpp.o") ||
           has_suffix(path, "\\start.cpp.o") || has_suffix(path, "\\termentry.cpp.o");
}

static void normalize_path_separator(char* path) {
    for (; *path; path++)
        if (*path == '\\') *path = '/';
}

// Appends the path to the list while there is room; files past the last entry
// are left out.
static void add_object_file(const char* path) {
    if (auto_object_file_count >= MAX_AUTO_OBJECT_FILE_COUNT) return;
    size_t length = strlen(path);
    if (length >= AUTO_OBJECT_PATH_SIZE) {
        char shown[WALK_PATH_SIZE];
        snprintf(shown, sizeof shown, "%s", path);
        normalize_path_separator(shown);
        report("runtime object path too long (%lu characters, at most %d): %s", (unsigned long)length,
               AUTO_OBJECT_PATH_SIZE - 1, shown);
        auto_object_walk_failed = true;
        return;
    }
    char* entry = auto_object_file_list[auto_object_file_count];
    memcpy(entry, path, length + 1);
    normalize_path_separator(entry);
    auto_object_file_count++;
}

static int compare_object_file_name(const void* a, const void* b) { return strcmp((const char*)a, (const char*)b); }

// Builds "<dir>\<name>" in a zero-filled buffer of WALK_PATH_SIZE bytes;
// false, with a message, when it does not fit.
static bool make_walk_path(char* buffer, const char* dir, const char* name) {
    memset(buffer, 0, WALK_PATH_SIZE);
    size_t dir_length = strlen(dir), name_length = strlen(name);
    if (dir_length + 1 + name_length >= WALK_PATH_SIZE) {
        memcpy(buffer, dir, dir_length);
        normalize_path_separator(buffer);
        report("path in the runtime folder too long (%lu characters, at most %d): %s/%s",
               (unsigned long)(dir_length + 1 + name_length), WALK_PATH_SIZE - 1, buffer, name);
        auto_object_walk_failed = true;
        return false;
    }
    memcpy(buffer, dir, dir_length);
    buffer[dir_length] = '\\';
    memcpy(buffer + dir_length + 1, name, name_length);
    return true;
}

// Adds every object file in dir and the folders below it, depth first.
static void collect_object_files_recursive(const char* dir) {
    char pattern[WALK_PATH_SIZE];
    char path[WALK_PATH_SIZE];
    if (!make_walk_path(pattern, dir, "*")) return;
    host_find_data entry;
    intptr_t search = host_find_first(pattern, &entry);
    if (search == -1) return;
    do {
        if (strcmp(entry.name, ".") == 0 || strcmp(entry.name, "..") == 0) continue;
        if (!make_walk_path(path, dir, entry.name)) break;
        if (entry.attrib & HOST_FOLDER_ATTRIBUTE) collect_object_files_recursive(path);
        else if (has_suffix(path, ".o") && !should_skip_object_file(path)) add_object_file(path);
        if (auto_object_walk_failed) break;
    } while (host_find_next(search, &entry) == 0);
    host_find_close(search);
}

// ---------------------------------------------------------------------------
// Building

// Where the base name of path begins: after the last separator, or at the
// first character when the only separator (if any) is the first character.
static const char* file_name_start(const char* path) {
    const char* p = path + strlen(path);
    if (p == path) return path;
    do p--;
    while (p > path && *p != '\\' && *p != '/');
    return p > path ? p + 1 : path;
}

// Writes the base name of path into dest, without a terminator: the caller
// passes a zero-filled buffer large enough for it.
static void get_file_name(char* dest, char* path) {
    const char* start = file_name_start(path);
    memcpy(dest, start, strlen(start));
}

static int create_dir(const char* name) {
    char command[FOLDER_COMMAND_SIZE];
    memset(command, 0, sizeof command);
    snprintf(command, sizeof command, "mkdir %s", name);
    return run_command(command);
}

static void delete_dir(const char* name) {
    char command[FOLDER_COMMAND_SIZE];
    memset(command, 0, sizeof command);
    snprintf(command, sizeof command, "rmdir %s /s /q", name);
    run_command(command);
}

// A heap copy of text, or NULL with a message when memory runs out.
static char* copy_text(const char* text, const char* what) {
    size_t size = strlen(text) + 1;
    char* copy = (char*)malloc(size);
    if (!copy) {
        report("out of memory copying the %s %s (%lu bytes)", what, text, (unsigned long)size);
        return NULL;
    }
    memcpy(copy, text, size);
    return copy;
}

static bool takes_value(const char* option) {
    for (const char* known : options_with_value)
        if (strcmp(option, known) == 0) return true;
    return false;
}

// Copies argv[i] into the next option slot.
static bool add_option(char** argv, int i) {
    if (input_arg_count == MAX_ARGUMENT_COUNT) {
        report("too many options: at most %d", MAX_ARGUMENT_COUNT);
        return false;
    }
    compile_arg[input_arg_count] = copy_text(argv[i], "option");
    if (!compile_arg[input_arg_count]) return false;
    input_arg_count++;
    return true;
}

// Reads "[options] inputs separator output" into the driver's tables. An
// option that takes a separate value brings the next argument with it.
static bool read_command_line(int argc, char** argv) {
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; i++) {
        if (!add_option(argv, i)) return false;
        if (takes_value(argv[i])) {
            if (i + 1 == argc) {
                report("option %s needs a value after it", argv[i]);
                return false;
            }
            if (!add_option(argv, ++i)) return false;
        }
    }
    for (; i < argc && argv[i][0] != '-'; i++) {
        if (input_file_count == MAX_ARGUMENT_COUNT) {
            report("too many inputs: at most %d", MAX_ARGUMENT_COUNT);
            return false;
        }
        input_file_name[input_file_count] = copy_text(argv[i], "input");
        if (!input_file_name[input_file_count]) return false;
        input_file_count++;
    }
    if (i + 1 >= argc) {
        report("no output given: usage: trelk [options] inputs -o output");
        return false;
    }
    const char* output = argv[i + 1];
    size_t length = strlen(output);
    if (length >= sizeof output_file_name) {
        report("output path too long (%lu characters, at most %d): %s", (unsigned long)length, NAME_SIZE - 1, output);
        return false;
    }
    memcpy(output_file_name, output, length + 1);
    // Arguments after the output are not read: named, so that none is lost unseen.
    if (i + 2 < argc) {
        char unread[1024];
        size_t used = 0;
        unread[0] = 0;
        for (int k = i + 2; k < argc; k++) {
            size_t n = strlen(argv[k]);
            if (used + n + 5 >= sizeof unread) {
                strcpy(unread + used, " ...");
                break;
            }
            if (used) unread[used++] = ' ';
            memcpy(unread + used, argv[k], n + 1);
            used += n;
        }
        report("warning: arguments after the output are not read: %s (put options before the inputs)", unread);
    }
    return true;
}

#if !TRELK_CPP
// A C++ source given to a C driver: clang would refuse the C standard option
// for it in words that do not say what to do.
static bool check_languages() {
    static const char* const cpp_suffixes[] = {".cpp", ".cc", ".cxx", ".c++", ".C", ".CPP", ".cp"};
    for (int i = 0; i < input_arg_count; i++)
        if (strncmp(compile_arg[i], "-x", 2) == 0) return true;  // the language is named: the user chose
    for (int j = 0; j < input_file_count; j++)
        for (const char* suffix : cpp_suffixes)
            if (has_suffix(input_file_name[j], suffix)) {
                report("%s is a C++ source and this driver compiles C: build it with trelk-cpp-%s", input_file_name[j],
                       TRELK_GUI ? "gui" : "tui");
                return false;
            }
    return true;
}
#else
static bool check_languages() { return true; }
#endif

// The standard headers, C's with .h and C++'s without.
// clang-format off
static const char* const standard_headers[] = {
    "assert.h", "complex.h", "ctype.h", "errno.h", "fenv.h", "float.h", "inttypes.h", "iso646.h", "limits.h",
    "locale.h", "math.h", "setjmp.h", "signal.h", "stdalign.h", "stdarg.h", "stdatomic.h", "stdbool.h",
    "stddef.h", "stdint.h", "stdio.h", "stdlib.h", "stdnoreturn.h", "string.h", "tgmath.h", "threads.h",
    "time.h", "uchar.h", "wchar.h", "wctype.h",
    "algorithm", "any", "array", "atomic", "bit", "bitset", "cassert", "cctype", "cerrno", "cfloat", "charconv",
    "chrono", "cinttypes", "climits", "clocale", "cmath", "complex", "condition_variable", "cstdarg", "cstddef",
    "cstdint", "cstdio", "cstdlib", "cstring", "ctime", "cwchar", "cwctype", "deque", "exception",
    "filesystem", "format", "forward_list", "fstream", "functional", "future", "initializer_list", "iomanip",
    "ios", "iosfwd", "iostream", "istream", "iterator", "limits", "list", "locale", "map", "memory", "mutex",
    "new", "numeric", "optional", "ostream", "queue", "random", "ratio", "regex", "set", "span", "sstream",
    "stack", "stdexcept", "streambuf", "string", "string_view", "system_error", "thread", "tuple",
    "type_traits", "typeinfo", "unordered_map", "unordered_set", "utility", "valarray", "variant", "vector",
};
// clang-format on

static bool is_standard_header(const char* name) {
    for (const char* known : standard_headers)
        if (strcmp(name, known) == 0) return true;
    return false;
}

// After a failed compile: a standard header that the source includes and the
// kit's runtime does not have (./include) is named with the driver that has
// it. The source's own lines are read, not the headers it includes.
static void hint_missing_headers(const char* source) {
    static char text[256 * 1024];
    size_t size = host_read_head(source, text, sizeof text - 1);
    text[size] = 0;
    for (const char* line = text; line && *line; line = strchr(line, '\n'), line = line ? line + 1 : NULL) {
        const char* p = line;
        while (*p == ' ' || *p == '\t') p++;
        if (*p++ != '#') continue;
        while (*p == ' ' || *p == '\t') p++;
        if (strncmp(p, "include", 7) != 0) continue;
        p += 7;
        while (*p == ' ' || *p == '\t') p++;
        if (*p++ != '<') continue;
        const char* end = strchr(p, '>');
        const char* eol = strchr(p, '\n');
        if (!end || (eol && end > eol) || end - p >= 64) continue;
        char name[64], path[80];
        memcpy(name, p, (size_t)(end - p));
        name[end - p] = 0;
        snprintf(path, sizeof path, "./include/%s", name);
        if (!is_standard_header(name) || host_exists(path)) continue;
        bool cpp = strchr(name, '.') == NULL;
        report("<%s> belongs to the standard %s library, which this driver's runtime does not have: build with "
               "trelk-std-%s (the kit's standard C and C++ environment)",
               name, cpp ? "C++" : "C", cpp ? "c++" : "cc");
        return;
    }
}

// The driver names ./include and the runtime folder relative to the current
// folder, and makes and removes the temporary folder there itself.
static bool check_folders() {
    const char* needed[] = {"./include", runtime_folder};
    for (const char* folder : needed) {
        if (!host_is_folder(folder)) {
            report(
                "no folder %s here: run the driver from the kit folder (the one that holds include, "
                "obj-tui and obj-gui)",
                folder);
            return false;
        }
    }
    if (host_exists(temp_folder)) {
        report(
            "%s already exists here and is not the driver's: move or remove it (the driver makes it "
            "for a build and removes it afterwards)",
            temp_folder);
        return false;
    }
    return true;
}

// Builds the compile command of input j into buffer (COMPILE_COMMAND_SIZE bytes).
static bool make_compile_command(char* buffer, int j) {
    Command command;
    command_start(&command, buffer, COMPILE_COMMAND_SIZE);
    command_add(&command, compile_head);
    command_add(&command, compile_options);
    for (int i = 0; i < input_arg_count; i++) {
        command_add_arg(&command, compile_arg[i]);
        command_add_char(&command, ' ');
    }
    command_add_path(&command, input_file_name[j]);
    command_add(&command, object_separator);
    command_add_arg(&command, object_file_name[j]);
    if (command.unpassable) {
        report("argument cannot be passed to the compiler (it holds a line break): %s", command.unpassable);
        return false;
    }
    if (!command.fits) {
        report("compile command for %s too long (%lu characters, at most %d)", input_file_name[j],
               (unsigned long)command.length, COMPILE_COMMAND_SIZE - 1);
        return false;
    }
    return true;
}

// Makes the object path of every input and checks that every compile command fits.
static bool prepare_compiles() {
    char base[NAME_SIZE];
    char object[NAME_SIZE];
    char compile[COMPILE_COMMAND_SIZE];
    size_t object_extra = strlen(object_prefix) + strlen(object_suffix);
    for (int j = 0; j < input_file_count; j++) {
        size_t base_length = strlen(file_name_start(input_file_name[j]));
        if (base_length >= sizeof base) {
            report("file name of input too long (%lu characters, at most %d): %s", (unsigned long)base_length,
                   NAME_SIZE - 1, input_file_name[j]);
            return false;
        }
        if (base_length + object_extra >= sizeof object) {
            report("object path for input too long (%lu characters, at most %d): %s%s%s",
                   (unsigned long)(base_length + object_extra), NAME_SIZE - 1, object_prefix,
                   file_name_start(input_file_name[j]), object_suffix);
            return false;
        }
        memset(base, 0, sizeof base);
        get_file_name(base, input_file_name[j]);
        memset(object, 0, sizeof object);
        strcpy(object, object_prefix);
        strcat(object, base);
        strcat(object, object_suffix);
        object_file_name[j] = copy_text(object, "object path");
        if (!object_file_name[j] || !make_compile_command(compile, j)) return false;
    }
    return true;
}

// Finds the runtime objects and builds the link command.
static bool prepare_link() {
    auto_object_file_count = 0;
    collect_object_files_recursive(runtime_folder);
    if (auto_object_walk_failed) return false;
    qsort(auto_object_file_list, auto_object_file_count, AUTO_OBJECT_PATH_SIZE, compare_object_file_name);

    Command command;
    command_start(&command, link_command, LINK_COMMAND_LIMIT + 1);
    command_add(&command, link_head);
    for (int i = 0; i < auto_object_file_count; i++) {
        command_add_arg(&command, auto_object_file_list[i]);
        command_add_char(&command, ' ');
    }
    command_add(&command, allocator_archive);
    command_add(&command, start_object);
    for (int j = 0; j < input_file_count; j++) {
        command_add_arg(&command, object_file_name[j]);
        command_add_char(&command, ' ');
    }
    command_add(&command, output_marker);
    command_add_path(&command, output_file_name);
    if (command.unpassable) {
        report("argument cannot be passed to the linker (it holds a line break): %s", command.unpassable);
        return false;
    }
    if (!command.fits) {
        report("link command too long (%lu characters, at most %d)", (unsigned long)command.length, LINK_COMMAND_LIMIT);
        return false;
    }
    return true;
}

// Removes an image left at the output path by an earlier build, so that a
// build that did not finish leaves none to run by mistake. Any other file
// there (a source given as the output, say) is kept.
static void remove_stale_output() {
    if (host_file_begins_with(output_file_name, image_magic, strlen(image_magic))) host_remove_file(output_file_name);
}

// Runs the build: every compile, then the link when all of them succeeded,
// then the removal of the temporary folder. Ctrl-C stops it after the running
// command. Returns the exit status.
static int build() {
    char compile[COMPILE_COMMAND_SIZE];
    host_catch_interrupt();
    if (create_dir(temp_folder) != 0) return EXIT_BUILD_FAILED;
    int status = 0;
    for (int j = 0; j < input_file_count && !host_interrupted(); j++) {
        make_compile_command(compile, j);
        if (run_command(compile) != 0) {
            status = EXIT_BUILD_FAILED;
            if (!host_interrupted()) hint_missing_headers(input_file_name[j]);
        }
    }
    bool linked = false;
    if (status == 0 && !host_interrupted()) {
        linked = run_command(link_command) == 0;
        if (!linked) status = EXIT_BUILD_FAILED;
    }
    delete_dir(temp_folder);
    if (!linked) remove_stale_output();
    return host_interrupted() ? EXIT_INTERRUPTED : status;
}

static int trelk(int argc, char** argv) {
    if (argc <= 1) {
        print_line(product_line);
        print_line(copyright_line);
        print_line(credit_line);
        print_line(download_line);
        print_line(clang_line);
        return 0;
    }
    if (argc == 2 && (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0)) {
        fputs(help_text, stdout);
        return 0;
    }
    if (argc == 2 && (strcmp(argv[1], "-v") == 0 || strcmp(argv[1], "-version") == 0 ||
                      strcmp(argv[1], "--version") == 0)) {
        print_line(version_line);
        print_line(copyright_line);
        print_line(credit_line);
        return 0;
    }
    // Everything is checked before the first command runs.
    if (!read_command_line(argc, argv) || !check_languages() || !check_folders() || !prepare_compiles() || !prepare_link())
        return EXIT_BAD_COMMAND_LINE;
    return build();
}

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return trelk(argc, host_utf8_arguments(argc, argv)); }
#else
int main(int argc, char** argv, char** envp) {
    (void)envp;
    return trelk(argc, argv);
}
#endif
