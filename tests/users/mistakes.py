#!/usr/bin/env python3
"""The mistakes a newcomer makes with the kit, each with the message it now
gets: a table of commands, the status each ends with and the text its output
must hold. Every message names the problem and what to do.

mistakes.py --kit DIR --llvm-bin DIR
"""
import argparse, os, shutil, subprocess, sys, tempfile

ap = argparse.ArgumentParser()
ap.add_argument('--kit', required=True)
ap.add_argument('--llvm-bin', required=True)
opts = ap.parse_args()
KIT = os.path.abspath(opts.kit)
RUN = os.path.join(KIT, 'bin', 'norvane-run')
ENV = dict(os.environ, PATH=opts.llvm_bin + os.pathsep + os.environ['PATH'])
HERE = os.path.dirname(os.path.abspath(__file__))
tmp = tempfile.mkdtemp(prefix='mistakes-')


def path(name):
    return os.path.join(tmp, name)


def write(name, text):
    with open(path(name), 'w') as f:
        f.write(text)
    return path(name)


def driver(variant, *args):
    return [os.path.join(KIT, 'bin', 'trelk-' + variant), *args]


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=300, cwd=KIT, env=ENV, **kw)


def must(cmd):
    r = run(cmd)
    if r.returncode != 0:
        sys.exit(f'setup failed: {cmd}: {r.stderr}')


# The kit's own hello, and a stripped copy (the kit's mark survives strip).
hello_c = write('hello.c', open(os.path.join(HERE, 'hello.c')).read())
must(driver('c-tui', hello_c, '-o', path('hello.elf')))
must(['strip', '-o', path('stripped.elf'), path('hello.elf')])
# Linux programs: dynamic (PIE), static with the GNU C library, static without a C library.
linux_c = write('linux.c', '#include <stdio.h>\nint main(void) { puts("linux"); return 0; }\n')
nolibc_c = write('nolibc.c', 'void _start(void) { __asm__ volatile("syscall" :: "a"(60), "D"(0)); }\n')
must(['gcc', linux_c, '-o', path('pie')])
must(['gcc', '-static', linux_c, '-o', path('static')])
must(['gcc', '-static', '-nostdlib', '-fno-stack-protector', nolibc_c, '-o', path('nolibc')])
cpp = write('prog.cpp', '#include <termcalls.h>\nint main() { return 0; }\n')
vec = write('vec.cpp', '#include <vector>\nint main() { std::vector<int> v(3); return (int)v.size(); }\n')
cstd = write('m.c', '#include <math.h>\nint main(void) { return (int)sqrt(4.0); }\n')

BUILD_HINT = 'Build it from its sources with the kit: trelk-std-cc prog.c -o prog.elf'
ROWS = [  # what the newcomer types, exit status, text of stderr (and of stdout) it must get
    # norvane-run's command line.
    ([RUN, '--version'], 0, '', 'norvane-run (Norvane application kit) '),
    ([RUN, '-h'], 0, '', 'usage: norvane-run [options] app.elf'),
    ([RUN, '--root=' + tmp, path('hello.elf')], 0, '', 'hello'),
    ([RUN, '--scrensh', 'a.png', path('hello.elf')], 2, 'unknown option --scrensh (did you mean --screenshot?)', ''),
    # The drivers' conventions.
    (driver('c-tui', '--help'), 0, '', 'usage: trelk-c-tui [options] inputs -o output'),
    (driver('cpp-gui', '--version'), 0, '', 'Omberlin Norvane C/C++ Compiler 2026v4'),
    (driver('c-tui', hello_c, '-o', path('x.elf'), '-O2', '-DFOO'), 0,
     'trelk: warning: arguments after the output are not read: -O2 -DFOO', ''),
    # A Linux program given to norvane-run: said so, and how to build it for Norvane.
    ([RUN, path('pie')], 1, 'a Linux program (dynamically linked), not a Norvane image', ''),
    ([RUN, path('pie')], 1, BUILD_HINT, ''),
    ([RUN, path('static')], 1, 'a Linux program (statically linked with the GNU C library)', ''),
    ([RUN, path('nolibc')], 1, "a Linux program (statically linked, without the kit's start)", ''),
    # ... while the kit's images run, stripped or not.
    ([RUN, path('stripped.elf')], 0, '', 'hello'),
    # The wrong driver, the wrong library.
    (driver('c-tui', cpp, '-o', path('p.elf')), 2,
     'trelk: ' + cpp + ' is a C++ source and this driver compiles C: build it with trelk-cpp-tui', ''),
    (driver('c-gui', cpp, '-o', path('p.elf')), 2, 'build it with trelk-cpp-gui', ''),
    (driver('cpp-tui', vec, '-o', path('v.elf')), 1,
     'trelk: <vector> belongs to the standard C++ library, which this driver\'s runtime does not have: '
     'build with trelk-std-c++', ''),
    (driver('c-tui', cstd, '-o', path('m.elf')), 1, '<math.h> belongs to the standard C library', ''),
]

bad = 0
for cmd, status, err, out in ROWS:
    r = run(cmd)
    if r.returncode != status or err not in r.stderr or out not in r.stdout:
        bad += 1
        shown = ' '.join(os.path.basename(c) if c.startswith(tmp) else c for c in cmd)
        print(f'FAIL {shown}: exit {r.returncode} (want {status})\n  stderr {r.stderr[-1500:]!r}\n'
              f'  stdout {r.stdout[-500:]!r}\n  want stderr {err!r}, stdout {out!r}')
shutil.rmtree(tmp)
print('FAILED' if bad else 'ok')
sys.exit(1 if bad else 0)
