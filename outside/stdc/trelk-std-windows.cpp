// trelk-std-cc.exe and trelk-std-c++.exe: the standard environment's commands
// as Windows programs (outside/stdc/trelk-std is the Linux form; the two take
// the same arguments and run the same compiles and link, which
// tests/stdc/std_windows.py compares: a change there is a change here). Used like cc:
// sources, objects, archives and options in any order, -o output; with -c,
// -S, -E, -M, -MM or -fsyntax-only the compiler does just that; otherwise
// each source is compiled into a folder of its own under %TEMP% and lld links
// a console image (--window: a window program's). clang, clang++ and lld
// (LLVM 19 for Windows) are taken from PATH and started directly, with no
// command processor between: arguments pass as they are.
// Exit status: the compiler's or the linker's; 2 for a request refused here.
#include <windows.h>

#include <stdio.h>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::wstring>;

bool ends_with(const std::wstring& s, const wchar_t* tail) {
    size_t n = wcslen(tail);
    return s.size() >= n && _wcsicmp(s.c_str() + s.size() - n, tail) == 0;
}

bool starts_with(const std::wstring& s, const wchar_t* head) { return s.compare(0, wcslen(head), head) == 0; }

// One argument as CommandLineToArgvW and the C runtime read it back: quoted
// when it holds a space, a tab or a quote (or is empty), backslashes before a
// quote doubled.
void append_quoted(std::wstring* line, const std::wstring& arg) {
    if (!line->empty()) *line += L' ';
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        *line += arg;
        return;
    }
    *line += L'"';
    for (size_t i = 0;; i++) {
        size_t slashes = 0;
        while (i < arg.size() && arg[i] == L'\\') i++, slashes++;
        if (i == arg.size()) {
            line->append(slashes * 2, L'\\');
            break;
        }
        if (arg[i] == L'"') line->append(slashes * 2 + 1, L'\\');
        else line->append(slashes, L'\\');
        *line += arg[i];
    }
    *line += L'"';
}

// Runs the command (its first argument a program on PATH) and waits: its
// exit status, or 2 with a message when it could not start.
int run(const Args& cmd) {
    std::wstring line;
    for (const std::wstring& a : cmd) append_quoted(&line, a);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(0);
    fflush(stdout);
    fflush(stderr);
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        fwprintf(stderr, L"trelk-std: cannot run %ls (error %lu): install LLVM 19 for Windows and put its bin folder on PATH\n",
                 cmd[0].c_str(), GetLastError());
        return 2;
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(pi.hProcess, &status);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return (int)status;
}

// The folder two levels above this program (<kit>\bin\trelk-std-cc.exe).
std::wstring kit_folder() {
    std::vector<wchar_t> path(32768);
    DWORD n = GetModuleFileNameW(nullptr, path.data(), (DWORD)path.size());
    std::wstring p(path.data(), n);
    for (int up = 0; up < 2; up++) {
        size_t at = p.find_last_of(L"\\/");
        p = at == std::wstring::npos ? L"." : p.substr(0, at);
    }
    return p;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring self = argv[0];
    bool cxx = ends_with(self, L"c++") || ends_with(self, L"c++.exe");
    std::wstring kit = kit_folder(), std_dir = kit + L"\\stdc";
    Args base = {cxx ? L"clang++" : L"clang", L"--target=x86_64-unknown-elf", L"-nostdinc"};
    if (cxx) {
        base.insert(base.end(), {L"-isystem", std_dir + L"\\include\\c++\\v1", L"-D_GNU_SOURCE"});
    } else {
        // Old C that a Linux C compiler accepts with a warning is accepted with the warning here too.
        base.insert(base.end(), {L"-Wno-error=implicit-function-declaration", L"-Wno-error=implicit-int",
                                 L"-Wno-error=int-conversion", L"-Wno-error=incompatible-pointer-types"});
    }
    base.insert(base.end(), {L"-isystem", std_dir + L"\\include\\posix", L"-isystem", std_dir + L"\\include\\compiler",
                             L"-isystem", std_dir + L"\\include\\newlib", L"-idirafter", kit + L"\\include",
                             L"-D__NORVANE_OS__", L"-D__NORVANE_STDC__", L"-femulated-tls"});

    std::wstring start = std_dir + L"\\lib\\termentry.o", out = L"a.elf", x;
    bool link = true;
    Args given, opts, sources, source_langs, inputs, link_opts;
    for (int i = 1; i < argc; i++) {
        std::wstring a = argv[i];
        if (a == L"--window") {
            start = std_dir + L"\\lib\\start.o";
            continue;
        }
        given.push_back(a);
        auto value = [&]() -> std::wstring {
            if (i + 1 >= argc) return L"";
            given.push_back(argv[++i]);
            return argv[i];
        };
        if (a == L"-c" || a == L"-S" || a == L"-E" || a == L"-M" || a == L"-MM" || a == L"-fsyntax-only") {
            link = false;
            opts.push_back(a);
        } else if (a == L"-o") {
            out = value();
        } else if (starts_with(a, L"-o")) {
            out = a.substr(2);
        } else if (a == L"-x") {
            x = value();
        } else if (starts_with(a, L"-Wl,")) {
            for (size_t at = 4; at <= a.size();) {
                size_t comma = a.find(L',', at);
                if (comma == std::wstring::npos) comma = a.size();
                link_opts.push_back(a.substr(at, comma - at));
                at = comma + 1;
            }
        } else if (starts_with(a, L"-l") || starts_with(a, L"-L")) {
            link_opts.push_back(a);
        } else if (a == L"-static" || a == L"-nostdlib" || a == L"-nostartfiles" || a == L"-no-pie" || a == L"-s") {
        } else if (a == L"-I" || a == L"-D" || a == L"-U" || a == L"-include" || a == L"-isystem" ||
                   a == L"-idirafter" || a == L"-iquote" || a == L"-MF" || a == L"-MT" || a == L"-MQ") {
            opts.push_back(a);
            opts.push_back(value());
        } else if (a.size() > 1 && a[0] == L'-') {
            opts.push_back(a);
        } else if (ends_with(a, L".o") || ends_with(a, L".a")) {
            inputs.push_back(a);
        } else {
            sources.push_back(a);
            source_langs.push_back(x);
        }
    }
    if (!link) {
        Args cmd = base;
        cmd.insert(cmd.end(), given.begin(), given.end());
        return run(cmd);
    }

    // The objects in a folder of their own, removed at the end.
    wchar_t temp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    std::wstring work = std::wstring(temp, n) + L"trelk-std-" + std::to_wstring(GetCurrentProcessId());
    if (n == 0 || !CreateDirectoryW(work.c_str(), nullptr)) {
        fwprintf(stderr, L"trelk-std: cannot make the folder %ls for the objects\n", work.c_str());
        return 2;
    }
    Args objects;
    int status = 0;
    for (size_t i = 0; i < sources.size() && status == 0; i++) {
        std::wstring obj = work + L"\\" + std::to_wstring(i) + L".o";
        Args cmd = base;
        cmd.insert(cmd.end(), opts.begin(), opts.end());
        if (!source_langs[i].empty()) cmd.insert(cmd.end(), {L"-x", source_langs[i]});
        cmd.insert(cmd.end(), {L"-c", sources[i], L"-o", obj});
        status = run(cmd);
        objects.push_back(obj);
    }
    if (status == 0) {
        // As trelk-std: unreached sections dropped, the unwinder's four __eh_frame symbols.
        Args cmd = {L"lld", L"-flavor", L"gnu", L"-m", L"elf_x86_64", L"-static", L"-Ttext=0x200000",
                    L"--undefined=__dso_handle", L"--gc-sections", L"--eh-frame-hdr",
                    L"--defsym=__eh_frame_start=ADDR(.eh_frame)",
                    L"--defsym=__eh_frame_end=ADDR(.eh_frame)+SIZEOF(.eh_frame)",
                    L"--defsym=__eh_frame_hdr_start=ADDR(.eh_frame_hdr)",
                    L"--defsym=__eh_frame_hdr_end=ADDR(.eh_frame_hdr)+SIZEOF(.eh_frame_hdr)", L"-L",
                    std_dir + L"\\lib", start};
        cmd.insert(cmd.end(), objects.begin(), objects.end());
        cmd.insert(cmd.end(), inputs.begin(), inputs.end());
        cmd.insert(cmd.end(), link_opts.begin(), link_opts.end());
        cmd.push_back(L"--start-group");
        for (const wchar_t* lib : {L"libnorvane.a", L"libc++.a", L"libc++abi.a", L"libunwind.a", L"libc.a", L"libm.a",
                                   L"libatomic.a", L"libclang_rt.builtins-x86_64.a"})
            cmd.push_back(std_dir + L"\\lib\\" + lib);
        cmd.insert(cmd.end(), {L"--end-group", L"-o", out});
        status = run(cmd);
    }
    for (const std::wstring& obj : objects) DeleteFileW(obj.c_str());
    RemoveDirectoryW(work.c_str());
    return status;
}
