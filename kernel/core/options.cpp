// norvane-run's command line, read with the C library's getopt_long from the
// option tables: --opt VALUE and --opt=VALUE, -h, reading stops at the image
// path (everything after it is the program's). An unknown option is named
// with the closest known one.
#include "core/options.h"

#include "core/confine.h"
#include "host/gdb.h"
#include "host/message.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef NORVANE_KIT_VERSION
// Used only when the build defines no kit version; --version then prints this text as it stands.
#define NORVANE_KIT_VERSION "unknown"
#endif

namespace {

// Takes an option row's arguments so it can be a row's apply, and is also called directly for -h;
// it prints to standard output and ends with status 0, before any later option is read.
void show_help(const char*, int) {
    fputs(usage_text().c_str(), stdout);
    exit(0);
}

void show_version(const char*, int) {
    printf("norvane-run (Norvane application kit) %s\n%s", NORVANE_KIT_VERSION, confine_features().c_str());
    exit(0);
}

// Hands exec_gdb the index in argv at which --gdb stood, so that what follows it can be told apart
// from what came before.
void start_gdb(const char*, int at) { exec_gdb(g_argc, g_argv, at); }

// clang-format off
const OptionRow general_rows[] = {
    {"gdb", nullptr, "debug the program with gdb (norvane-gdb); gdb options such as\n"
                     "-ex CMD or -batch may follow", start_gdb, false},
    {"help", nullptr, "show this text (also -h)", show_help, false},
    {"version", nullptr, "show the kit's version and the confinement this machine offers", show_version, false},
};
// clang-format on
const OptionTable general_options = option_table(general_rows);

// The order here is the order of the rows' getopt values, of the help text and of the suggestions:
// on equal distance the earlier row is named.
const OptionTable* const tables[] = {&core_options, &confine_options, &general_options};

struct Given {
    const OptionRow* row;
    const char* value;
};
// Every option read, in command-line order, with its value (null for one that takes none);
// parse_options must run before the three functions below read it.
std::vector<Given> g_given;

template <class F>
void each_row(F f) {
    for (const OptionTable* t : tables)
        for (size_t i = 0; i < t->count; i++) f(t->rows[i]);
}

// Edits (insert, delete, replace one character) from a to b.
size_t edit_distance(const std::string& a, const std::string& b) {
    // One row of the Levenshtein table, where diag keeps the previous row's cell at j - 1; for
    // example, "trce" against "trace" gives 1.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); j++) row[j] = j;
    for (size_t i = 1; i <= a.size(); i++) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); j++) {
            size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] != b[j - 1])});
            diag = up;
        }
    }
    return row[b.size()];
}

[[noreturn]] void unknown(const char* arg) {
    std::string name = arg;
    name = name.substr(0, name.find('='));
    // Leading dashes are stripped; an argument of dashes alone leaves an empty name.
    std::string bare = name.substr(std::min(name.find_first_not_of('-'), name.size()));
    const char* best = nullptr;
    size_t best_distance = ~(size_t)0;
    each_row([&](const OptionRow& r) {
        // Rows without help (headless) are never suggested, as they are never listed.
        if (!r.help) return;
        size_t d = edit_distance(bare, r.name);
        // A prefix of a name is as close as can be: it is what a hurried hand types.
        if (bare.size() >= 2 && !strncmp(r.name, bare.c_str(), bare.size())) d = 1;
        if (d < best_distance) best_distance = d, best = r.name;
    });
    fprintf(stderr, "norvane-run: unknown option %s", name.c_str());
    // Suggested only when close enough for its length: "trace" (5 letters) allows a distance of 2,
    // "gdb" allows 1.
    if (best && best_distance <= (strlen(best) + 2) / 3) fprintf(stderr, " (did you mean --%s?)", best);
    fputs("; see norvane-run --help\n", stderr);
    exit(2);
}

}  // namespace

int parse_options(int argc, char** argv) {
    // Values from 256 up keep clear of 'h', ':' and '?', which getopt_long also returns.
    const int FIRST_ROW = 256;  // getopt_long's value of the first row: apart from the characters
    std::vector<option> longs;
    std::vector<const OptionRow*> rows;
    each_row([&](const OptionRow& r) {
        longs.push_back({r.name, r.value ? required_argument : no_argument, nullptr, FIRST_ROW + (int)rows.size()});
        rows.push_back(&r);
    });
    longs.push_back({nullptr, 0, nullptr, 0});
    opterr = 0;  // the messages are ours
    optind = 1;
    for (;;) {
        // optind is read before the call, which moves it past the option and a separate value, so
        // argv[at] is the option as typed.
        int at = optind, index = -1;
        // "+" stops at the first argument that is not an option (the image path); the leading ":"
        // makes a missing value return ':' instead of '?'.
        int c = getopt_long(argc, argv, "+:h", longs.data(), &index);
        if (c == -1) break;
        const char* arg = argv[at];
        if (c == 'h') show_help(nullptr, at);
        if (c == ':') {
            fprintf(stderr, "norvane-run: option %s needs a value; see norvane-run --help\n", arg);
            exit(2);
        }
        if (c == '?') {
            // With optopt at 0 the argument is an unknown long name, left to unknown() to name a
            // near option.
            if (optopt > 0 && optopt < FIRST_ROW) {
                fprintf(stderr, "norvane-run: unknown option -%c; see norvane-run --help\n", optopt);
                exit(2);
            }
            if (optopt >= FIRST_ROW) {  // a known option given a value it does not take
                fprintf(stderr, "norvane-run: option --%s takes no value; see norvane-run --help\n",
                        rows[(size_t)(optopt - FIRST_ROW)]->name);
                exit(2);
            }
            unknown(arg);
        }
        // Whole names only: an abbreviation would change its meaning when an
        // option is added.
        const OptionRow* row = rows[(size_t)(c - FIRST_ROW)];
        // getopt_long accepts an unambiguous prefix, so "--scr" would reach screenshot; comparing
        // the typed length (3 against 10) sends it to unknown().
        size_t given = strcspn(arg + 2, "=");
        if (given != strlen(row->name)) unknown(arg);
        g_given.push_back({row, optarg});
        // Each option takes effect as it is read, so help, version and gdb act before later
        // options are seen.
        row->apply(optarg, at);
    }
    return optind;
}

std::vector<std::string> passed_on_options() {
    std::vector<std::string> out;
    for (const Given& g : g_given) {
        // Only rows marked passed_on are repeated, in the order given, with the value as a word of
        // its own.
        if (!g.row->passed_on) continue;
        out.push_back(std::string("--") + g.row->name);
        if (g.value) out.push_back(g.value);
    }
    return out;
}

std::vector<std::string> given_options(const std::vector<std::string>& leave_out) {
    std::vector<std::string> out;
    for (const Given& g : g_given) {
        if (std::find(leave_out.begin(), leave_out.end(), g.row->name) != leave_out.end()) continue;
        out.push_back(std::string("--") + g.row->name);
        if (g.value) out.push_back(g.value);
    }
    return out;
}

// Options given without a value are skipped; repeats come back in command-line order.
std::vector<const char*> option_values(const char* name) {
    std::vector<const char*> out;
    for (const Given& g : g_given)
        if (!strcmp(g.row->name, name) && g.value) out.push_back(g.value);
    return out;
}

std::string usage_text() {
    std::string out =
        "usage: norvane-run [options] app.elf [args...]\n"
        "Runs a Norvane application image built with the kit. Options end at the\n"
        "image: what follows it is the program's. Values are given as --opt VALUE\n"
        "or --opt=VALUE.\n"
        "\n";
    each_row([&](const OptionRow& r) {
        if (!r.help) return;
        std::string head = std::string("  --") + r.name + (r.value ? std::string(" ") + r.value : "");
        const int column = 24;
        // "  --trace-format FORMAT" is 23 characters, and with two spaces of gap it passes column
        // 24, so its help starts on the next line.
        if ((int)head.size() + 2 > column) head += "\n" + std::string(column, ' ');
        else head.resize(column, ' ');
        out += head;
        // Each line break in the help is followed by indenting to the column, so every line of a
        // help aligns.
        for (const char* p = r.help; *p; p++) {
            out += *p;
            if (*p == '\n') out += std::string(column, ' ');
        }
        out += '\n';
    });
    out +=
        "\n"
        "The exit status is the program's; a program that crashes is reported on\n"
        "standard error and ends with 128 + the signal number. A bad command line\n"
        "ends with status 2, a bad option value or an image that cannot run with 1.\n";
    return out;
}
