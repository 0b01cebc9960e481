#!/usr/bin/env python3
"""The standard environment's commands for Windows (trelk-std-cc.exe,
trelk-std-c++.exe), under Wine.

std_windows.py --kit DIR --llvm-bin DIR --wine-prefix DIR --standin FILE --standin-windows FILE SECTION

  same    with the stand-in tools recording their commands, the Windows
          commands run the same compiles and link as the Linux trelk-std on a
          table of command lines (the kit's folder, the objects' scratch folder
          and lld's name put aside)
  build   with the Linux clang and lld behind the stand-ins' bridge
          (tests/driver/driver_test.py), C and C++ programs build and run under
          norvane-run; a failed compile gives its status and no image; without
          LLVM on the search path, one line saying what to install and status 2
"""
import argparse, os, re, shlex, shutil, subprocess, sys, tempfile, threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'driver'))
from driver_test import serve_bridge, winpath  # noqa: E402

# Command lines given to both forms; the files they name are made first.
SAME = [
    ('trelk-std-cc', ['-O2', '-DX=1', 'a.c', 'b.o', '-lm', '-Wl,--print-map,-z,now', '-o', 'out.elf']),
    ('trelk-std-c++', ['--window', '-x', 'c++', 'one two.txt', '-I', 'inc dir', 'c.cpp', '-oout.elf']),
    ('trelk-std-cc', ['-c', 'a.c', '-o', 'a.o']),
    ('trelk-std-c++', ['-fsyntax-only', '-std=c++20', 'c.cpp']),
]
FILES = ['a.c', 'b.o', 'one two.txt', 'c.cpp']

HELLO_C = '#include <stdio.h>\nint main(int argc, char** argv) { printf("c %d %s\\n", argc, argv[1]); return 0; }\n'
HELLO_CXX = ('#include <stdio.h>\n#include <string>\n#include <vector>\n'
             'int main() { std::vector<std::string> v{"a", "b"}; printf("c++ %zu\\n", v.size()); }\n')
BUILDS = [  # command, source name, source, image, arguments, status, output ('' and no image for a failure)
    ('trelk-std-cc', 'hello.c', HELLO_C, 'hello.elf', ['x'], 0, 'c 2 x\n'),
    ('trelk-std-c++', 'with space.cpp', HELLO_CXX, 'cxx.elf', [], 0, 'c++ 2\n'),
    ('trelk-std-cc', 'broken.c', 'int main( {', 'broken.elf', [], 1, ''),
]

failures = []


def check(what, ok, detail=''):
    if not ok:
        failures.append(what)
        print('FAIL', what, detail)


def scratch_kit(base, kit):
    """A kit folder with both forms of the commands and the real kit's headers and standard environment."""
    folder = os.path.join(base, 'kit')
    os.makedirs(os.path.join(folder, 'bin'))
    for name in ('include', 'stdc'):
        os.symlink(os.path.join(kit, name), os.path.join(folder, name))
    for name in ('trelk-std-cc', 'trelk-std-c++'):
        shutil.copy(os.path.join(kit, 'bin', name), os.path.join(folder, 'bin', name))
        shutil.copy(os.path.join(kit, 'bin', 'windows', name + '.exe'), os.path.join(folder, 'bin', name + '.exe'))
    return folder


def wine_env(a, tools, extra=None):
    env = dict(os.environ, WINEPREFIX=a.wine_prefix, WINEDEBUG='-all', WINEDLLOVERRIDES='mscoree,mshtml=',
               LC_ALL='C.UTF-8', WINEPATH=winpath(tools), **(extra or {}))
    env.pop('DISPLAY', None)
    return env


def normal(line, kit):
    """One recorded command with the places that differ between the two forms put aside."""
    words = []
    for w in shlex.split(line):
        for k in (winpath(kit), kit):
            w = w.replace(k, 'KIT')
        w = w.replace('\\', '/')
        w = re.sub(r'^.*/trelk-std[-.]\w+/(\d+)\.o$', r'OBJ\1', w)
        words.append(w)
    if words[:3] == ['lld', '-flavor', 'gnu']:
        words[:3] = ['ld.lld']
    return words


def same(a):
    base = tempfile.mkdtemp(prefix='std-windows-')
    try:
        kit = scratch_kit(base, a.kit)
        linux_tools, windows_tools = os.path.join(base, 'tools'), os.path.join(base, 'tools-windows')
        os.mkdir(linux_tools)
        os.mkdir(windows_tools)
        for tool in ('clang', 'clang++', 'ld.lld'):
            os.symlink(a.standin, os.path.join(linux_tools, tool))
        for tool in ('clang', 'clang++', 'lld'):
            shutil.copy(a.standin_windows, os.path.join(windows_tools, tool + '.exe'))
        for command, args in SAME:
            logs = []
            for form in ('linux', 'windows'):
                work = os.path.join(base, form)
                os.makedirs(os.path.join(work, 'inc dir'), exist_ok=True)
                for f in FILES:
                    open(os.path.join(work, f), 'w').close()
                log = os.path.join(work, 'standin.log')
                if form == 'linux':
                    env = dict(os.environ, TRELK_STANDIN_LOG=log, PATH=linux_tools + os.pathsep + os.environ['PATH'])
                    cmd = [os.path.join(kit, 'bin', command)] + args
                else:
                    env = wine_env(a, windows_tools, {'TRELK_STANDIN_LOG': winpath(log)})
                    cmd = ['wine', os.path.join(kit, 'bin', command + '.exe')] + args
                r = subprocess.run(cmd, cwd=work, env=env, capture_output=True, timeout=300)
                check(f'{form} {command} {shlex.join(args)}: status 0', r.returncode == 0, r.stderr.decode()[-800:])
                logs.append([normal(line, kit) for line in open(log).read().splitlines()] if os.path.exists(log) else [])
                shutil.rmtree(work)
            print(f'{command} {shlex.join(args)}: {len(logs[0])} commands')
            check(f'{command} {shlex.join(args)}: the same commands', logs[0] == logs[1] and logs[0],
                  f'\n  linux:   {logs[0]}\n  windows: {logs[1]}')
    finally:
        shutil.rmtree(base, ignore_errors=True)


def build(a):
    base = tempfile.mkdtemp(prefix='std-windows-')
    stop = threading.Event()
    try:
        kit = scratch_kit(base, a.kit)
        tools, bridge, work = (os.path.join(base, n) for n in ('tools', 'bridge', 'work'))
        for folder in (tools, bridge, work):
            os.mkdir(folder)
        for tool in ('clang', 'clang++', 'lld'):
            shutil.copy(a.standin_windows, os.path.join(tools, tool + '.exe'))
        threading.Thread(target=serve_bridge, args=(bridge, a.llvm_bin, stop, os.path.join(a.wine_prefix, 'drive_c')),
                         daemon=True).start()
        env = wine_env(a, tools, {'TRELK_BRIDGE': winpath(bridge)})
        for command, name, source, image, args, status, output in BUILDS:
            open(os.path.join(work, name), 'w').write(source)
            r = subprocess.run(['wine', os.path.join(kit, 'bin', command + '.exe'), name, '-o', image], cwd=work,
                               env=env, capture_output=True, timeout=300)
            check(f'{command} {name}: status {status}', r.returncode == status,
                  f'got {r.returncode}\n{r.stdout.decode()[-1500:]}{r.stderr.decode()[-1500:]}')
            path = os.path.join(work, image)
            check(f'{command} {name}: image made only on success', os.path.exists(path) == (status == 0))
            if status == 0 and os.path.exists(path):
                run = subprocess.run([a.run, path] + args, cwd=work, capture_output=True, text=True, timeout=60)
                check(f'{image} runs', run.returncode == 0 and run.stdout == output, repr(run.stdout) + run.stderr)
        # No LLVM on the search path: one line that says what to install.
        empty = os.path.join(base, 'empty')
        os.mkdir(empty)
        r = subprocess.run(['wine', os.path.join(kit, 'bin', 'trelk-std-cc.exe'), 'hello.c'], cwd=work,
                           env=dict(wine_env(a, empty), WINEPATH=winpath(empty)), capture_output=True, timeout=300)
        err = r.stderr.decode(errors='replace')
        check('without clang: status 2', r.returncode == 2, str(r.returncode))
        check('without clang: says to install LLVM 19', 'cannot run clang' in err and 'LLVM 19' in err, err)
    finally:
        stop.set()
        shutil.rmtree(base, ignore_errors=True)


def main():
    p = argparse.ArgumentParser()
    for opt in ('--kit', '--llvm-bin', '--wine-prefix', '--standin', '--standin-windows', '--run'):
        p.add_argument(opt, required=True)
    p.add_argument('section', choices=['same', 'build'])
    a = p.parse_args()
    {'same': same, 'build': build}[a.section](a)
    print('FAILED' if failures else 'ok')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
