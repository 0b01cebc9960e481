#!/usr/bin/env python3
"""Tests of the TRELK driver, as tables run against the kit's drivers.

driver_test.py --kit DIR [--wine --wine-prefix DIR] [--standin FILE]
               [--nomalloc FILE] [--llvm-bin DIR] SECTION

The drivers run in a scratch kit folder with stand-in clang, clang++ and lld
first on the search path (WINEPATH under Wine); the stand-ins record each
command as one line of shell-quoted arguments (tests/driver/standin.c).

Sections:
  commands   banner, version and the exact commands of a build (option pairs,
             names outside ASCII)
  discovery  the runtime objects named on the link command
  faults     failed builds (no link, no stale image), arguments with special
             characters or a leading @, a trelk-temp-out that is not the driver's
  limits     command lines the driver refuses: message, nothing run, status 2;
             a driver run outside the kit folder
  interrupt  Ctrl-C during a compile: nothing more runs, status 130
  build      real builds with clang 19 and lld 19 in a folder that links to the
             real kit; the images run under norvane-run (under Wine, the
             stand-ins hand each command to the Linux tools: the bridge)
  headers    every kit header compiles alone and all together, C11 and C++11,
             with the driver's own compile flags and -Werror
  wine-prefix  creates the shared Wine prefix once
"""
import argparse, os, re, shlex, shutil, signal, subprocess, sys, tempfile, threading, time

TEST_DIR = os.path.dirname(os.path.abspath(__file__))

VARIANTS = {  # driver: compiler, language standard, runtime folder, start object
    'c-tui': ('clang', '-std=c11', './obj-tui', 'termentry.cpp.o'),
    'c-gui': ('clang', '-std=c11', './obj-gui', 'start.cpp.o'),
    'cpp-tui': ('clang++', '-std=c++11', './obj-tui', 'termentry.cpp.o'),
    'cpp-gui': ('clang++', '-std=c++11', './obj-gui', 'start.cpp.o'),
}
LINK_HEAD = 'lld -flavor gnu -m elf_x86_64 -Ttext=0x200000'

BANNER = '''Omberlin Norvane C/C++ Compiler
Copyright (C) 2026 Omberlin. All rights reserved.
Produced by Omberlin for the Norvane operating system.
To learn how to build a Norvane application, download the Norvane API reference from https://omberlin.example/norvane/downloads
Please install Clang 18.1.8 or higher version compiler first when you use TRELK.
'''
VERSION = '''Omberlin Norvane C/C++ Compiler 2026v4
Copyright (C) 2026 Omberlin. All rights reserved.
Produced by Omberlin for the Norvane operating system.
'''

# The start of an image as lld writes it; the driver removes only such a file as stale output.
IMAGE = b'\x7fELF\x02\x01\x01 an earlier image'

# The scratch kit: one runtime object and the fixed pieces in both runtime folders.
KIT_FILES = ['include/', 'obj-tui/rt.cpp.o', 'obj-tui/liballoc-x86_64.a', 'obj-tui/termentry.cpp.o',
             'obj-gui/rt.cpp.o', 'obj-gui/liballoc-x86_64.a', 'obj-gui/start.cpp.o']


def compile_head(variant):
    cc, std, _, _ = VARIANTS[variant]
    return (f'{cc} --target=x86_64-unknown-elf -Wall -ffreestanding -fno-builtin -m64 {std} '
            '-fno-stack-protector -fno-exceptions -fshort-wchar -nostdinc -I ./include '
            '-Wno-writable-strings -D __NORVANE_OS__ -c')


def link_head(variant, runtime_objects=('rt.cpp.o',)):
    _, _, folder, start = VARIANTS[variant]
    parts = [LINK_HEAD] + [f'{folder}/{o}' for o in runtime_objects]
    return ' '.join(parts + [f'{folder}/liballoc-x86_64.a', f'{folder}/{start}'])


class Row:
    """One run of a driver and what it must do.

    args: a shell-like string (split with shlex) or a list. cmds: the recorded
    commands, with {CC} (compile head and options) and {LD} (link head,
    runtime objects, archive, start object) of the row's driver. kit: the
    scratch kit's files (KIT_FILES unless given); files: more of them (see
    make_files). absent: paths that must not exist afterwards (besides the
    temporary folder); present: paths that must (a path in trelk-temp-out lets
    that folder stay). no_err: texts stderr must not hold. out_has: texts
    stdout must hold (then in place of out)."""

    def __init__(self, driver, args, exit=0, cmds=(), out='', err=(), files=(), absent=(), linux_only=False,
                 env=None, kit=None, present=(), no_err=(), out_has=()):
        self.driver, self.exit, self.cmds, self.out, self.err = driver, exit, list(cmds), out, list(err)
        self.out_has = list(out_has)
        self.args = shlex.split(args) if isinstance(args, str) else list(args)
        self.files, self.absent, self.linux_only, self.env = list(files), list(absent), linux_only, env or {}
        self.kit, self.present, self.no_err = KIT_FILES if kit is None else kit, list(present), list(no_err)

    def __repr__(self):
        shown = shlex.join(self.args)
        return f'{self.driver} {shown[:300]}{"..." if len(shown) > 300 else ""}'


def long_name(length, tail='.c'):
    return 'n' * (length - len(tail)) + tail


def option_for(variant, length):
    """An option -Dxxx that makes the compile command of "a.c -o app" exactly length characters."""
    fixed = len(compile_head(variant)) + len(' ') + len(' a.c -o ./trelk-temp-out/a.c.o')
    return '-D' + 'x' * (length - fixed - 2)


def deep_path(length, name_tail='.o'):
    """A path below obj-tui, in folders of 200 characters, whose walk path './obj-tui/...' has length characters."""
    rest = length - len('./obj-tui/')
    parts = []
    while rest > 201 + len(name_tail) + 1:
        parts.append('d' * 200)
        rest -= 201
    parts.append('f' * (rest - len(name_tail)) + name_tail)
    return '/'.join(parts)


TRICKY_OPTIONS = ['-DA=$HOME', '-DB=`mkdir PWNED`', "-DC='q'", '-DD=a"b', '-DE=%PATH%', '-DF=a^b|c<d>e(f)!g',
                  '-DG=a b\\', '-DH=*', '-DI=a\\"b%c', '-DJ=~', '-DK=a\tb']

COMMANDS = [
    Row('c-tui', '', out=BANNER),
    Row('cpp-gui', '', out=BANNER),
    Row('c-tui', '-v', out=VERSION),
    Row('cpp-tui', '-version', out=VERSION),
    Row('cpp-tui', 'hello.cpp -o hello.elf',
        cmds=['{CC} hello.cpp -o ./trelk-temp-out/hello.cpp.o', '{LD} ./trelk-temp-out/hello.cpp.o -o hello.elf']),
    Row('c-tui', 'hello.c -o hello.elf',
        cmds=['{CC} hello.c -o ./trelk-temp-out/hello.c.o', '{LD} ./trelk-temp-out/hello.c.o -o hello.elf']),
    Row('c-gui', 'win.c -o win.elf',
        cmds=['{CC} win.c -o ./trelk-temp-out/win.c.o', '{LD} ./trelk-temp-out/win.c.o -o win.elf']),
    Row('cpp-gui', 'win.cpp -o win.elf',
        cmds=['{CC} win.cpp -o ./trelk-temp-out/win.cpp.o', '{LD} ./trelk-temp-out/win.cpp.o -o win.elf']),
    Row('c-tui', 'a.c b.c -o app',
        cmds=['{CC} a.c -o ./trelk-temp-out/a.c.o', '{CC} b.c -o ./trelk-temp-out/b.c.o',
              '{LD} ./trelk-temp-out/a.c.o ./trelk-temp-out/b.c.o -o app']),
    Row('c-tui', '-O2 -g a.c b.c -o app',
        cmds=['{CC} -O2 -g a.c -o ./trelk-temp-out/a.c.o', '{CC} -O2 -g b.c -o ./trelk-temp-out/b.c.o',
              '{LD} ./trelk-temp-out/a.c.o ./trelk-temp-out/b.c.o -o app']),
    Row('c-tui', 'src/main.c lib/main.c -o app',
        cmds=['{CC} src/main.c -o ./trelk-temp-out/main.c.o', '{CC} lib/main.c -o ./trelk-temp-out/main.c.o',
              '{LD} ./trelk-temp-out/main.c.o ./trelk-temp-out/main.c.o -o app']),
    Row('c-tui', r"'\x.c' -o app",
        cmds=[r"{CC} '\x.c' -o './trelk-temp-out/\x.c.o'", r"{LD} './trelk-temp-out/\x.c.o' -o app"]),
    Row('c-tui', r"'a/b\c.c' -o app",
        cmds=[r"{CC} 'a/b\c.c' -o ./trelk-temp-out/c.c.o", '{LD} ./trelk-temp-out/c.c.o -o app']),
    Row('c-tui', '-v a.c -o app', cmds=['{CC} -v a.c -o ./trelk-temp-out/a.c.o', '{LD} ./trelk-temp-out/a.c.o -o app']),
    Row('c-tui', 'a.c -x app extra.c', cmds=['{CC} a.c -o ./trelk-temp-out/a.c.o', '{LD} ./trelk-temp-out/a.c.o -o app'],
        err=['trelk: warning: arguments after the output are not read: extra.c (put options before the inputs)']),
    # Arguments after the output are still not read, but named in one line.
    Row('c-tui', 'a.c -o app -O2 -DFOO', cmds=['{CC} a.c -o ./trelk-temp-out/a.c.o', '{LD} ./trelk-temp-out/a.c.o -o app'],
        err=['trelk: warning: arguments after the output are not read: -O2 -DFOO (']),
    Row('c-tui', ['a.c', '-o', 'app'] + ['-D' + 'x' * 300] * 5,
        cmds=['{CC} a.c -o ./trelk-temp-out/a.c.o', '{LD} ./trelk-temp-out/a.c.o -o app'], err=[' ... (put options']),
    Row('c-tui', 'a.c -o app', cmds=['{CC} a.c -o ./trelk-temp-out/a.c.o', '{LD} ./trelk-temp-out/a.c.o -o app'],
        no_err=['warning']),
    # --help and --version answered, nothing run.
    Row('c-tui', '--help', out_has=['usage: trelk-c-tui [options] inputs -o output', 'Builds C sources', 'trelk-std-cc']),
    Row('cpp-gui', '-h', out_has=['usage: trelk-cpp-gui [options]', 'Builds C++ sources into one Norvane window']),
    Row('cpp-tui', '--version', out=VERSION),
] + [  # an option that takes a separate value keeps it: the pair goes to every compile
    Row('c-tui', f'{options} a.c b.c -o app',
        cmds=[f'{{CC}} {options} a.c -o ./trelk-temp-out/a.c.o', f'{{CC}} {options} b.c -o ./trelk-temp-out/b.c.o',
              '{LD} ./trelk-temp-out/a.c.o ./trelk-temp-out/b.c.o -o app'])
    for options in ['-I inc -include pre.h -D X=1 -U Y -isystem sys -iquote q -idirafter late -x c -MF a.d -MT t '
                    '-MQ q -Xclang -ast-dump -Xlinker --gc-sections',
                    '-O2 -I inc -g -D X -Iinc2 -include pre.h -Wall', '-I -o']
] + [  # names outside ASCII reach the tools unchanged (Windows: not as '?')
    Row('cpp-tui', ['-DWHO=\u00fc\u65e5', '\u65e5\u672c\u8a9e-\u00fc.cpp', 'd\u00ebr/\u20acuro.cpp', '-o', 'w\u00efn-\U0001f600.elf'],
        present=['w\u00efn-\U0001f600.elf'],
        cmds=["{CC} '-DWHO=\u00fc\u65e5' '\u65e5\u672c\u8a9e-\u00fc.cpp' -o './trelk-temp-out/\u65e5\u672c\u8a9e-\u00fc.cpp.o'",
              "{CC} '-DWHO=\u00fc\u65e5' 'd\u00ebr/\u20acuro.cpp' -o './trelk-temp-out/\u20acuro.cpp.o'",
              "{LD} './trelk-temp-out/\u65e5\u672c\u8a9e-\u00fc.cpp.o' './trelk-temp-out/\u20acuro.cpp.o' -o 'w\u00efn-\U0001f600.elf'"]),
]

# Runtime folder contents and the runtime objects the link names (a missing
# runtime folder is refused: see KIT_CHECKS).
DISCOVERY = [
    ('c-tui', [], ''),
    ('c-tui', ['a.o', 'a/b.o', 'B.o'], './obj-tui/B.o ./obj-tui/a.o ./obj-tui/a/b.o'),
    ('c-tui', ['x/y/z.o', 'x/w.o', 'x/y/v/u.o'], './obj-tui/x/w.o ./obj-tui/x/y/v/u.o ./obj-tui/x/y/z.o'),
    ('c-tui', ['x.o/y.o'], './obj-tui/x.o/y.o'),
    ('c-tui', ['start.cpp.o', 's/start.cpp.o', 's/t/termentry.cpp.o', 'mystart.cpp.o'], './obj-tui/mystart.cpp.o'),
    ('c-gui', ['termentry.cpp.o', 'a/start.cpp.o', 'w.o'], './obj-gui/w.o'),
    ('c-tui', ['h.h', 'x.obj', 'x.O', 'o', 'lib.a', 'y.o', 'y.o.txt'], './obj-tui/y.o'),
]

TEMP_REFUSED = 'trelk-temp-out already exists here and is not the driver\'s: move or remove it'

FAULTS = [
    # A failed compile: the other compiles run, the link does not, an earlier image of the output goes.
    Row('c-tui', 'bad.c ok.c -o app', exit=1, files=[('app', IMAGE)], absent=['app'],
        cmds=['{CC} bad.c -o ./trelk-temp-out/bad.c.o', '{CC} ok.c -o ./trelk-temp-out/ok.c.o']),
    Row('c-tui', 'ok.c bad.c -o app', exit=1,
        cmds=['{CC} ok.c -o ./trelk-temp-out/ok.c.o', '{CC} bad.c -o ./trelk-temp-out/bad.c.o']),
    Row('c-tui', 'ok.c -o bad.elf', exit=1, files=[('bad.elf', IMAGE)], absent=['bad.elf'],
        cmds=['{CC} ok.c -o ./trelk-temp-out/ok.c.o', '{LD} ./trelk-temp-out/ok.c.o -o bad.elf']),
    # What is not an image is kept: a source given as the output, a folder, a link.
    Row('c-tui', 'bad.c -o bad.c', exit=1, files=[('bad.c', b'int main;')], present=['bad.c'],
        cmds=['{CC} bad.c -o ./trelk-temp-out/bad.c.o']),
    Row('c-tui', 'bad.c -o out', exit=1, files=['out/'], present=['out'],
        cmds=['{CC} bad.c -o ./trelk-temp-out/bad.c.o']),
    Row('c-tui', 'bad.c -o out', exit=1, files=[('image', IMAGE), ('out', '->image')], present=['out', 'image'],
        linux_only=True, cmds=['{CC} bad.c -o ./trelk-temp-out/bad.c.o']),
    # A trelk-temp-out the driver did not make: refused, nothing touched, nothing run.
    Row('c-tui', 'a.c -o app', exit=2, files=['trelk-temp-out/old.o'], present=['trelk-temp-out/old.o'],
        err=[TEMP_REFUSED]),
    Row('c-tui', 'a.c -o app', exit=2, files=['trelk-temp-out/'], present=['trelk-temp-out'], err=[TEMP_REFUSED]),
    Row('c-tui', 'a.c -o app', exit=2, files=['precious/keep.c', ('trelk-temp-out', '->precious')],
        present=['trelk-temp-out', 'precious/keep.c'], err=[TEMP_REFUSED]),
    Row('c-tui', 'a.c -o app', exit=2, files=[('trelk-temp-out', b'mine')], present=['trelk-temp-out'],
        err=[TEMP_REFUSED]),
    Row('c-tui', 'a.c -o app', exit=2, files=[('trelk-temp-out', '->nowhere')], present=['trelk-temp-out'],
        err=[TEMP_REFUSED], linux_only=True),
    # A name beginning with @ is not read as a file of arguments.
    Row('c-tui', '@a.c x/@b.c -o @app', files=[('@a.c', b'-o PWNED'), ('@app', b'-o PWNED')],
        cmds=['{CC} ./@a.c -o ./trelk-temp-out/@a.c.o', '{CC} x/@b.c -o ./trelk-temp-out/@b.c.o',
              '{LD} ./trelk-temp-out/@a.c.o ./trelk-temp-out/@b.c.o -o ./@app']),
    Row('c-tui', "'@my file.c' -o '@my app'",
        cmds=["{CC} './@my file.c' -o './trelk-temp-out/@my file.c.o'",
              "{LD} './trelk-temp-out/@my file.c.o' -o './@my app'"]),
    Row('c-tui', "'my file.c' -o 'my app'",
        cmds=["{CC} 'my file.c' -o './trelk-temp-out/my file.c.o'", "{LD} './trelk-temp-out/my file.c.o' -o 'my app'"]),
    Row('c-tui', "'a.c;mkdir PWNED' -o 'x;mkdir PWNED'", absent=['PWNED'],
        cmds=["{CC} 'a.c;mkdir PWNED' -o './trelk-temp-out/a.c;mkdir PWNED.o'",
              "{LD} './trelk-temp-out/a.c;mkdir PWNED.o' -o 'x;mkdir PWNED'"]),
    Row('c-tui', "'a.c&mkdir PWNED' -o 'x&mkdir PWNED'", absent=['PWNED'],
        cmds=["{CC} 'a.c&mkdir PWNED' -o './trelk-temp-out/a.c&mkdir PWNED.o'",
              "{LD} './trelk-temp-out/a.c&mkdir PWNED.o' -o 'x&mkdir PWNED'"]),
    Row('c-tui', TRICKY_OPTIONS + ['a.c', '-o', 'app'], absent=['PWNED'],
        cmds=['{CC} ' + shlex.join(TRICKY_OPTIONS) + ' a.c -o ./trelk-temp-out/a.c.o',
              '{LD} ./trelk-temp-out/a.c.o -o app']),
    Row('c-tui', "'' -o app", cmds=["{CC} '' -o ./trelk-temp-out/.o", '{LD} ./trelk-temp-out/.o -o app']),
]

LIMITS = [
    Row('c-tui', 'a.c', exit=2, err=['no output given']),
    Row('c-tui', 'a.c -o', exit=2, err=['no output given']),
    Row('c-tui', '-O2 -g', exit=2, err=['no output given']),
    Row('c-tui', '-V', exit=2, err=['no output given']),
    Row('c-tui', ['-O'] * 257 + ['a.c', '-o', 'app'], exit=2, err=['too many options: at most 256']),
    Row('c-tui', [f'{i}.c' for i in range(257)] + ['-o', 'app'], exit=2, err=['too many inputs: at most 256']),
    Row('c-tui', ['a.c', '-o', long_name(256, '.elf')], exit=2, err=['output path too long (256 characters, at most 255)']),
    Row('c-tui', ['a.c', '-o', long_name(255, '.elf')], linux_only=True,
        cmds=['{CC} a.c -o ./trelk-temp-out/a.c.o', '{LD} ./trelk-temp-out/a.c.o -o ' + long_name(255, '.elf')]),
    Row('c-tui', ['dir/' + long_name(256), '-o', 'app'], exit=2, err=['file name of input too long (256 characters, at most 255)']),
    Row('c-tui', [long_name(237), '-o', 'app'], exit=2, err=['object path for input too long (256 characters, at most 255)']),
    Row('c-tui', [long_name(236), '-o', 'app'], exit=2, err=['compile command for', '(694 characters, at most 511)']),
    Row('c-tui', [option_for('c-tui', 512), 'a.c', '-o', 'app'], exit=2, err=['(512 characters, at most 511)']),
    Row('c-tui', [option_for('c-tui', 511), 'a.c', '-o', 'app'], linux_only=True,
        cmds=['{CC} ' + option_for('c-tui', 511) + ' a.c -o ./trelk-temp-out/a.c.o', '{LD} ./trelk-temp-out/a.c.o -o app']),
    Row('c-tui', 'a.c -o app', exit=2, files=[f'obj-tui/{i:03}' + 'y' * 200 + '.o' for i in range(320)], linux_only=True,
        err=['link command too long (', 'characters, at most 65535)']),
    Row('c-tui', 'a.c -o app', exit=2, files=['obj-tui/' + deep_path(512)], linux_only=True,
        err=['runtime object path too long (512 characters, at most 511): ./obj-tui/d']),
    Row('c-tui', 'a.c -o app', exit=2, files=['obj-tui/' + deep_path(1100)], linux_only=True,
        err=['path in the runtime folder too long (', 'characters, at most 1023): ./obj-tui/d']),
    Row('c-tui', 'a.c -o app', files=['obj-tui/' + deep_path(511)], linux_only=True,
        cmds=['{CC} a.c -o ./trelk-temp-out/a.c.o',
              LINK_HEAD + ' ./obj-tui/' + deep_path(511) + ' ./obj-tui/rt.cpp.o ./obj-tui/liballoc-x86_64.a '
              './obj-tui/termentry.cpp.o ./trelk-temp-out/a.c.o -o app']),
    Row('c-tui', 'a.c -o app', exit=2, env={'LD_PRELOAD': '{NOMALLOC}'}, linux_only=True,
        err=['out of memory copying the input a.c (4 bytes)']),
]

LIMITS += [
    Row('c-tui', '-I', exit=2, err=['option -I needs a value after it']),
    Row('c-tui', '-O2 -include', exit=2, err=['option -include needs a value after it']),
    Row('c-tui', ['-D', 'X'] * 129 + ['a.c', '-o', 'app'], exit=2, err=['too many options: at most 256']),
    Row('c-tui', ['\u00fc' * 128 + '.c', '-o', 'app'], exit=2,
        err=['file name of input too long (258 characters, at most 255): ' + '\u00fc' * 128]),
]

# Run outside the kit folder: one line naming the missing folder, nothing run.
KIT_MESSAGE = 'here: run the driver from the kit folder (the one that holds include, obj-tui and obj-gui)'
KIT_CHECKS = [
    Row('c-tui', 'a.c -o app', exit=2, kit=[], err=['no folder ./include ' + KIT_MESSAGE]),
    Row('c-tui', 'a.c -o app', exit=2, kit=['obj-tui/', 'obj-gui/'], err=['no folder ./include ' + KIT_MESSAGE]),
    Row('c-tui', 'a.c -o app', exit=2, kit=['include/', 'obj-gui/'], err=['no folder ./obj-tui ' + KIT_MESSAGE]),
    Row('cpp-gui', 'a.c -o app', exit=2, kit=['include/', 'obj-tui/'], err=['no folder ./obj-gui ' + KIT_MESSAGE]),
    Row('c-tui', 'a.c -o app', exit=2, kit=[('include', b''), 'obj-tui/'], err=['no folder ./include ' + KIT_MESSAGE]),
    Row('c-tui', 'a.c -o app', kit=['real/include/', 'real/obj-tui/', ('include', '->real/include'),
                                    ('obj-tui', '->real/obj-tui')], linux_only=True,
        cmds=['{CC} a.c -o ./trelk-temp-out/a.c.o',
              LINK_HEAD + ' ./obj-tui/liballoc-x86_64.a ./obj-tui/termentry.cpp.o ./trelk-temp-out/a.c.o -o app']),
]

# cmd.exe cannot pass a line break inside an argument, and takes at most 8191 characters.
WINDOWS_LIMITS = [
    Row('c-tui', 'a.c -o app', exit=2, files=[f'obj-tui/{i:03}' + 'y' * 80 + '.o' for i in range(100)],
        err=['link command too long (', 'characters, at most 8191)']),
    Row('c-tui', ['-DX=a\nb', 'a.c', '-o', 'app'], exit=2, err=['argument cannot be passed to the compiler (it holds a line break)']),
    Row('c-tui', ['a.c', '-o', 'a\nb'], exit=2, err=['argument cannot be passed to the linker (it holds a line break)']),
]

# Real builds: driver, arguments ({T}: this folder), image, files made in the
# build folder first (name: content; a str content is a file of this folder to
# copy), exit status, what the image prints under norvane-run (None: the image
# must not exist afterwards).
HELLO_C, HELLO_CPP = 'hello from C: 3 arguments\n', 'hello from C++: 42\n'
BROKEN = {'broken.c': b'int main(void) { return missing; }\n'}
BUILDS = [
    ('c-tui', ['{T}/hello.c'], 'hello-c.elf', {}, 0, HELLO_C),
    ('cpp-tui', ['{T}/hello.cpp'], 'hello-cpp.elf', {}, 0, HELLO_CPP),
    # The defaults (no optimisation, C11 and C++11) give way to later options.
    ('cpp-tui', ['-O2', '-std=c++20', '{T}/hello.cpp'], 'hello-cpp20.elf', {}, 0, HELLO_CPP),
    ('c-tui', ['-O2', '-std=c17', '{T}/hello.c'], 'hello-c17.elf', {}, 0, HELLO_C),
    # Options with separate values.
    ('c-tui', ['-D', 'WHO=7', '-I', '{T}/pairs', '-include', 'pairs.h', '{T}/pairs.c'], 'pairs.elf', {}, 0,
     'hello from pairs: 7\n'),
    # Names beginning with @, and names outside ASCII.
    # (@hello.c would make clang read the file hello.c as its arguments; @hello.elf, lld hello.elf.)
    ('c-tui', ['@hello.c'], '@hello.elf', {'@hello.c': 'hello.c', 'hello.c': b'-DNOTHING\n',
                                           'hello.elf': b'--version\n'}, 0, HELLO_C),
    ('c-tui', ['h\u00e9llo-\u65e5\u672c.c'], 'w\u00efn-\u65e5\u672c.elf', {'h\u00e9llo-\u65e5\u672c.c': 'hello.c'}, 0, HELLO_C),
    # A failed compile: no link, and the earlier image is gone.
    ('c-tui', ['broken.c'], 'broken.elf', dict(BROKEN, **{'broken.elf': IMAGE}), 1, None),
]


def winpath(path):
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


class Host:
    """Runs the kit's drivers, natively or under Wine."""

    def __init__(self, opts):
        self.opts = opts
        self.wine = opts.wine
        if self.wine:
            self.bin = os.path.join(opts.kit, 'bin', 'windows')
            # Wine takes file names and arguments in the locale's encoding: UTF-8.
            os.environ.update(WINEPREFIX=opts.wine_prefix, WINEDEBUG='-all', WINEDLLOVERRIDES='mscoree,mshtml=',
                              LC_ALL='C.UTF-8')
            os.environ.pop('DISPLAY', None)
        else:
            self.bin = os.path.join(opts.kit, 'bin')

    def driver(self, variant):
        return os.path.join(self.bin, f'trelk-{variant}' + ('.exe' if self.wine else ''))

    def tool_folder(self, folder, target):
        """A folder with clang, clang++ and lld, all of them target (copies for Wine, which
        does not start a program through a symbolic link)."""
        os.makedirs(folder, exist_ok=True)
        for tool in ('clang', 'clang++', 'lld'):
            if self.wine:
                shutil.copy(target, os.path.join(folder, tool + '.exe'))
            else:
                os.symlink(target, os.path.join(folder, tool))
        return folder

    def start(self, variant, args, cwd, tools, env=None):
        """Starts a driver in its own process group, with SIGINT at its default."""
        env = dict(os.environ, **(env or {}))
        if self.wine:
            command = ['wine', self.driver(variant)] + args
            env['WINEPATH'] = winpath(tools)
        else:
            command = [self.driver(variant)] + args
            env['PATH'] = tools + os.pathsep + env['PATH']
        return subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                start_new_session=True,
                                preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))

    def finish(self, process, timeout=120):
        out, err = process.communicate(timeout=timeout)
        return (process.returncode, out.decode('utf-8', 'replace').replace('\r\n', '\n'),
                err.decode('utf-8', 'replace').replace('\r\n', '\n'))

    def run(self, variant, args, cwd, tools, env=None, timeout=120):
        result = self.finish(self.start(variant, args, cwd, tools, env), timeout)
        # A driver that fails always says why; status 1 with no output at all under
        # Wine is Wine failing to start the program on a busy machine: try once more.
        if self.wine and result == (1, '', ''):
            result = self.finish(self.start(variant, args, cwd, tools, env), timeout)
        return result


def make_files(root, files):
    """Each entry: a path (a trailing / makes a folder, else an empty file), or
    (path, bytes) for a file with that content, or (path, '->target') for a link."""
    os.makedirs(root, exist_ok=True)
    for f in files:
        name, content = f if isinstance(f, tuple) else (f, b'')
        path = os.path.join(root, name)
        if name.endswith('/'):
            os.makedirs(path, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if isinstance(content, str):
            os.symlink(content[2:], path)
        else:
            with open(path, 'wb') as out:
                out.write(content)


class Scratch:
    """A scratch kit per row, under one temporary folder, with the recording stand-ins."""

    def __init__(self, host, standin):
        self.host = host
        self.base = tempfile.mkdtemp(prefix='trelk-test-')
        self.tools = host.tool_folder(os.path.join(self.base, 'tools'), standin)
        self.count = 0

    def kit(self, files):
        self.count += 1
        root = os.path.join(self.base, f'row{self.count}')
        make_files(root, files)
        return root

    def hostpath(self, path):
        return winpath(path) if self.host.wine else path

    def start(self, variant, args, root, env=None):
        env = dict(env or {}, TRELK_STANDIN_LOG=self.hostpath(os.path.join(root, 'standin.log')))
        return self.host.start(variant, args, root, self.tools, env)

    def recorded(self, root, keep=False):
        log = os.path.join(root, 'standin.log')
        if not os.path.exists(log):
            return []
        lines = open(log, encoding='utf-8', errors='replace').read().splitlines()
        if not keep:
            os.remove(log)
        return lines

    def run(self, variant, args, root, env=None):
        status, out, err = self.host.finish(self.start(variant, args, root, env))
        return status, out, err, self.recorded(root)

    def close(self):
        shutil.rmtree(self.base, ignore_errors=True)


def check_rows(host, opts, rows):
    scratch = Scratch(host, opts.standin)
    failures = 0
    for row in rows:
        if row.linux_only and host.wine:
            continue
        root = scratch.kit(row.kit + row.files)
        env = {k: v.replace('{NOMALLOC}', opts.nomalloc or '') for k, v in row.env.items()}
        status, out, err, recorded = scratch.run(row.driver, row.args, root, env)
        expected = [c.replace('{CC}', compile_head(row.driver)).replace('{LD}', link_head(row.driver))
                    for c in row.cmds]
        bad = []
        if status != row.exit:
            bad.append(f'exit status {status}, expected {row.exit}')
        if row.out_has:
            bad += [f'stdout lacks {t!r}: {out!r}' for t in row.out_has if t not in out]
        elif out != row.out:
            bad.append(f'stdout {out!r}, expected {row.out!r}')
        if recorded != expected:
            bad.append('commands:\n    ' + '\n    '.join(recorded) + '\n  expected:\n    ' + '\n    '.join(expected))
        bad += [f'stderr lacks {t!r}' for t in row.err if t not in err]
        bad += [f'stderr holds {t!r}' for t in row.no_err if t in err]
        keeps_temp = any(p.startswith('trelk-temp-out') for p in row.present)
        absent = row.absent + ([] if keeps_temp else ['trelk-temp-out'])
        bad += [f'{p} exists' for p in absent if os.path.lexists(os.path.join(root, p))]
        bad += [f'{p} is missing' for p in row.present if not os.path.lexists(os.path.join(root, p))]
        if bad:
            failures += 1
            print(f'FAIL {row!r}\n  ' + '\n  '.join(bad) + f'\n  stderr: {err[-2000:]!r}')
    scratch.close()
    return failures


# Ctrl-C while the second of three compiles runs. 'group': SIGINT to the driver
# and its tools, as a terminal sends it; the compile dies. 'driver': SIGINT to
# the driver alone; the compile is then let finish. Either way nothing more
# runs, the temporary folder goes, so does an earlier image, and the status is 130.
INTERRUPTS = ['group', 'driver']


def check_interrupts(host, opts):
    scratch = Scratch(host, opts.standin)
    failures = 0
    head = compile_head('c-tui')
    expected = [f'{head} a.c -o ./trelk-temp-out/a.c.o', f'{head} slow.c -o ./trelk-temp-out/slow.c.o']
    for mode in INTERRUPTS:
        root = scratch.kit(KIT_FILES + [('app', IMAGE)])
        release = os.path.join(root, 'release')
        process = scratch.start('c-tui', ['a.c', 'slow.c', 'c.c', '-o', 'app'], root,
                                {'TRELK_STANDIN_RELEASE': scratch.hostpath(release)})
        deadline = time.monotonic() + 120
        while not any('slow.c' in line for line in scratch.recorded(root, keep=True)):
            if process.poll() is not None or time.monotonic() > deadline:
                break
            time.sleep(0.05)
        if mode == 'group':
            os.killpg(process.pid, signal.SIGINT)
        else:
            os.kill(process.pid, signal.SIGINT)
            time.sleep(2)  # time for the driver (under Wine, its Ctrl-C thread) to note it
        open(release, 'w').close()
        status, _, err = host.finish(process)
        recorded = scratch.recorded(root)
        bad = []
        if status != 130:
            bad.append(f'exit status {status}, expected 130')
        if recorded != expected:
            bad.append('commands:\n    ' + '\n    '.join(recorded))
        bad += [f'{p} exists' for p in ('trelk-temp-out', 'app') if os.path.lexists(os.path.join(root, p))]
        if bad:
            failures += 1
            print(f'FAIL interrupt ({mode}): ' + '\n  '.join(bad) + f'\n  stderr: {err[-2000:]!r}')
    scratch.close()
    return failures


def runtime_objects(recorded, variant):
    """The runtime objects named by the recorded link command."""
    link = shlex.split(recorded[-1])
    archive = link.index(VARIANTS[variant][2] + '/liballoc-x86_64.a')
    return link[len(LINK_HEAD.split()):archive]


def check_discovery(host, opts):
    scratch = Scratch(host, opts.standin)
    failures = 0
    for variant, files, expected in DISCOVERY:
        folder = VARIANTS[variant][2][2:]
        kit = (['include/', f'{folder}/', f'{folder}/liballoc-x86_64.a', f'{folder}/{VARIANTS[variant][3]}']
               + [f'{folder}/{f}' for f in files])
        root = scratch.kit(kit)
        status, _, err, recorded = scratch.run(variant, ['a.c', '-o', 'app'], root)
        got = ' '.join(runtime_objects(recorded, variant)) if status == 0 and recorded else None
        if got != expected:
            failures += 1
            print(f'FAIL {variant} {files}: status {status}, runtime objects {got!r}, expected {expected!r}\n  {err}')

    # 513 object files: 512 are listed, sorted; the one left out is the last one the walk met.
    # Short names keep the link command within what cmd.exe takes.
    chars = '0123456789abcdefghijklmnopqrstuvwxyz'
    names = [f'{a}{b}.o' for a in chars for b in chars][:513]
    root = scratch.kit(['include/', 'obj-tui/liballoc-x86_64.a', 'obj-tui/termentry.cpp.o']
                       + [f'obj-tui/{n}' for n in names])
    status, _, err, recorded = scratch.run('c-tui', ['a.c', '-o', 'app'], root)
    got = runtime_objects(recorded, 'c-tui') if status == 0 and recorded else []
    walk_order = [n for n in os.listdir(os.path.join(root, 'obj-tui')) if n in names]
    dropped = set(names) - {g[len('./obj-tui/'):] for g in got}
    problems = []
    if len(got) != 512 or got != sorted(got) or len(set(got)) != 512:
        problems.append(f'{len(got)} objects listed, sorted: {got == sorted(got)}')
    if not host.wine and dropped != {walk_order[-1]}:
        problems.append(f'left out {sorted(dropped)}, expected {walk_order[-1]} (the last one the walk met)')
    if problems:
        failures += 1
        print('FAIL 513 runtime objects: ' + '; '.join(problems) + f'\n  {err}')
    scratch.close()
    return failures


def readelf(opts, image):
    tool = os.path.join(opts.llvm_bin, 'llvm-readelf')
    return subprocess.run([tool, '-h', '-S', '-s', image], capture_output=True, text=True).stdout


def linux_path(arg, drive_c):
    """An argument that is a Windows path on drive Z: (the Linux root) or C: (the Wine prefix's drive_c), as
    the Linux path of the same file; any other argument as it is."""
    m = re.match(rb'^([A-Za-z]):(\\.*)$', arg)
    if not m or m.group(1).lower() not in (b'z', b'c') or (m.group(1).lower() == b'c' and not drive_c):
        return arg
    root = b'' if m.group(1).lower() == b'z' else drive_c.encode()
    return root + m.group(2).replace(b'\\', b'/')


def serve_bridge(folder, llvm_bin, stop, drive_c=None):
    """The Linux side of the bridge: runs each posted command with the LLVM tools and answers. Arguments
    that are absolute Windows paths become Linux paths (drive C: only when drive_c, its folder, is given)."""
    while not stop.is_set():
        for name in os.listdir(folder):
            if not name.startswith('req-') or name.endswith('.tmp'):
                continue
            path = os.path.join(folder, name)
            fields = open(path, 'rb').read().split(b'\0')[:-1]
            os.remove(path)
            tool, cwd, args = fields[0].decode(), fields[1].decode(), [linux_path(x, drive_c) for x in fields[2:]]
            if tool in ('clang', 'clang++', 'lld') and re.match(r'^[Zz]:', cwd):
                cwd = cwd[2:].replace('\\', '/') or '/'
                r = subprocess.run([os.path.join(llvm_bin, tool).encode()] + args, cwd=cwd,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                answer = f'{r.returncode}\n'.encode() + r.stdout
            else:
                answer = f'1\nbridge: cannot run {tool} in {cwd}\n'.encode()
            reply = os.path.join(folder, 'res-' + name[4:])
            with open(reply + '.tmp', 'wb') as f:
                f.write(answer)
            os.rename(reply + '.tmp', reply)
        time.sleep(0.01)


def check_build(host, opts):
    base = tempfile.mkdtemp(prefix='trelk-build-')
    for folder in ('include', 'obj-tui', 'obj-gui'):
        os.symlink(os.path.join(opts.kit, folder), os.path.join(base, folder))
    env, stop = {}, threading.Event()
    if host.wine:
        bridge = os.path.join(base, 'bridge')
        os.mkdir(bridge)
        tools = host.tool_folder(os.path.join(base, 'tools'), opts.standin)
        env['TRELK_BRIDGE'] = winpath(bridge)
        threading.Thread(target=serve_bridge, args=(bridge, opts.llvm_bin, stop), daemon=True).start()
    else:
        tools = opts.llvm_bin
    failures = 0
    for variant, args, image, files, exit, expected in BUILDS:
        for name, content in files.items():
            if isinstance(content, str):
                shutil.copy(os.path.join(TEST_DIR, content), os.path.join(base, name))
            else:
                with open(os.path.join(base, name), 'wb') as f:
                    f.write(content)
        args = [a.replace('{T}', TEST_DIR) for a in args] + ['-o', image]
        status, out, err = host.run(variant, args, base, tools, env)
        path = os.path.join(base, image)
        bad = []
        if status != exit:
            bad.append(f'driver exit status {status}, expected {exit}')
        if expected is None:
            if os.path.lexists(path):
                bad.append(f'{image} exists')
            if 'lld' in err:
                bad.append('the link ran')
        info = readelf(opts, path) if status == 0 and expected else ''
        text = re.search(r'\]\s+\.text\s+PROGBITS\s+([0-9a-f]+)', info)
        if info and not ('EXEC (Executable file)' in info and 'X86-64' in info):
            bad.append('not an x86-64 executable')
        if info and (not text or int(text.group(1), 16) != 0x200000):
            bad.append(f'.text at {text.group(1) if text else "?"}, expected 0x200000')
        if info and not bad:
            run = subprocess.run([os.path.join(opts.kit, 'bin', 'norvane-run'), path, 'two', 'three'], cwd=base,
                                 capture_output=True, timeout=60)
            if run.returncode != 0 or run.stdout.decode('utf-8', 'replace') != expected:
                bad.append(f'norvane-run: status {run.returncode}, output {run.stdout!r}, expected {expected!r}')
        if os.path.lexists(os.path.join(base, 'trelk-temp-out')):
            bad.append('trelk-temp-out exists')
        if bad:
            failures += 1
            print(f'FAIL build {variant} {shlex.join(args)}: ' + '; '.join(bad) + f'\n  stdout: {out}\n  stderr: {err}')
    stop.set()
    shutil.rmtree(base, ignore_errors=True)
    return failures


def driver_compile_flags(host, opts, variant):
    """The compile command the driver runs for probe.c, up to the input: taken from a recorded run."""
    scratch = Scratch(host, opts.standin)
    _, _, _, recorded = scratch.run(variant, ['probe.c', '-o', 'probe'], scratch.kit(KIT_FILES))
    scratch.close()
    argv = shlex.split(recorded[0])
    return argv[:argv.index('probe.c')]


def check_headers(host, opts):
    include = os.path.join(opts.kit, 'include')
    headers = sorted(os.path.relpath(os.path.join(d, f), include).replace(os.sep, '/')
                     for d, _, fs in os.walk(include) for f in fs if f.endswith('.h'))
    if not headers:
        print(f'FAIL no headers in {include}')
        return 1
    work = tempfile.mkdtemp(prefix='trelk-headers-')
    failures = 0
    for variant, ext in (('c-tui', '.c'), ('cpp-tui', '.cpp')):
        argv = driver_compile_flags(host, opts, variant)
        argv[0] = os.path.join(opts.llvm_bin, argv[0])
        cases = [(h, [h]) for h in headers] + [('all headers together', headers)]
        for name, included in cases:
            source = os.path.join(work, 'probe' + ext)
            with open(source, 'w') as f:
                f.write(''.join(f'#include <{h}>\n' for h in included))
            r = subprocess.run(argv + ['-Werror', source, '-o', os.devnull], cwd=opts.kit, capture_output=True,
                               text=True)
            if r.returncode != 0 or r.stderr:
                failures += 1
                print(f'FAIL {name} ({variant[:-4]}):\n{r.stderr}')
    shutil.rmtree(work, ignore_errors=True)
    print(f'{len(headers)} headers')
    return failures


def make_wine_prefix(opts):
    if os.path.exists(os.path.join(opts.wine_prefix, 'system.reg')):
        return 0
    env = dict(os.environ, WINEPREFIX=opts.wine_prefix, WINEDEBUG='-all', WINEDLLOVERRIDES='mscoree,mshtml=')
    env.pop('DISPLAY', None)
    r = subprocess.run(['wineboot', '-i'], env=env, capture_output=True, timeout=300)
    subprocess.run(['wineserver', '-w'], env=env, timeout=300)
    if r.returncode != 0 or not os.path.exists(os.path.join(opts.wine_prefix, 'system.reg')):
        print(f'FAIL wineboot: status {r.returncode}\n{r.stderr.decode(errors="replace")}')
        return 1
    return 0


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--kit', required=True)
    p.add_argument('--wine', action='store_true')
    p.add_argument('--wine-prefix')
    p.add_argument('--standin')
    p.add_argument('--nomalloc')
    p.add_argument('--llvm-bin', default='/usr/lib/llvm-19/bin')
    p.add_argument('section')
    opts = p.parse_args()
    host = Host(opts)
    sections = {
        'commands': lambda: check_rows(host, opts, COMMANDS),
        'discovery': lambda: check_discovery(host, opts),
        'faults': lambda: check_rows(host, opts, FAULTS),
        'limits': lambda: check_rows(host, opts, LIMITS + KIT_CHECKS + (WINDOWS_LIMITS if opts.wine else [])),
        'interrupt': lambda: check_interrupts(host, opts),
        'build': lambda: check_build(host, opts),
        'headers': lambda: check_headers(host, opts),
        'wine-prefix': lambda: make_wine_prefix(opts),
    }
    failures = sections[opts.section]()
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
