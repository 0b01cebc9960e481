#!/usr/bin/env python3
"""norvane-run's command line: --opt VALUE and --opt=VALUE alike, -h/--help,
--version, a mistyped option named with the closest known one, and the options
ending at the image (what follows is the program's).

command_line.py NORVANE_RUN START_ARGS_IMAGE
(the image prints its arguments and exits with the first one's length)
"""
import os, shutil, subprocess, sys, tempfile

RUN, IMAGE = sys.argv[1], sys.argv[2]
root = tempfile.mkdtemp()
shutil.copy(IMAGE, os.path.join(root, 'img.elf'))
img = os.path.join(root, 'img.elf')

ROWS = [  # arguments, exit status, text standard output must hold, text standard error must hold
    (['--version'], 0, 'norvane-run (Norvane application kit) ', ''),
    (['--version'], 0, 'Landlock: ', ''),
    (['-h'], 0, 'usage: norvane-run [options] app.elf', ''),
    (['--help'], 0, '  --root DIR ', ''),
    ([], 2, '', 'usage: norvane-run'),
    # Both forms of a value; the program sees its path inside the root.
    (['--root', root, img, 'abc'], 3, 'arg: /img.elf\narg: abc\n', ''),
    (['--root=' + root, img, 'abc'], 3, 'arg: /img.elf\narg: abc\n', ''),
    (['--argv0=me', '--trace-format', 'raw', img, 'a'], 1, 'arg: me\narg: a\n', ''),
    # What follows the image is the program's, options or not.
    ([img, '--help', '-h', '--root=x'], 6, 'arg: --help\narg: -h\narg: --root=x\n', ''),
    (['--', img, 'abcd'], 4, 'arg: abcd\n', ''),
    # Mistakes: one line naming the problem, status 2, the program not run.
    (['--scrensh', 'x.png', img], 2, '', 'unknown option --scrensh (did you mean --screenshot?)'),
    (['--roo=.', img], 2, '', 'unknown option --roo (did you mean --root?)'),
    (['--uncofined', img], 2, '', 'unknown option --uncofined (did you mean --unconfined?)'),
    (['--zzzzzz', img], 2, '', 'unknown option --zzzzzz; see norvane-run --help'),
    (['-x', img], 2, '', 'unknown option -x'),
    (['--trace'], 2, '', 'option --trace needs a value'),
    (['--unconfined=yes', img], 2, '', 'option --unconfined takes no value'),
    (['--help=all'], 2, '', 'option --help takes no value'),
    # A bad value: the option's own check, status 1.
    (['--trace-format=bogus', img], 1, '', 'unknown trace format bogus'),
    (['--files=3', img], 1, '', 'bad --files 3'),
]
bad = 0
for args, status, out, err in ROWS:
    r = subprocess.run([RUN, *args], capture_output=True, text=True, timeout=60, cwd=root)
    ok = r.returncode == status and out in r.stdout and err in r.stderr
    if status == 2 and args and r.stdout:
        ok = False  # a refused command line runs nothing
    if not ok:
        bad += 1
        print(f'FAIL {args}: exit {r.returncode} (want {status}), stdout {r.stdout!r}, stderr {r.stderr!r}')
shutil.rmtree(root)
print('FAILED' if bad else 'ok')
sys.exit(1 if bad else 0)
