#!/usr/bin/env python3
"""norvane-run is linked statically and runs console programs itself; window
programs go to norvane-run-window next to it, linked dynamically.

runners.py NORVANE_RUN CONSOLE_IMAGE WINDOW_IMAGE CONSOLE_WINDOW_IMAGE
CONSOLE_IMAGE is start_args.c's (prints its arguments, status 4), WINDOW_IMAGE
cxx_guard.cpp's (a window program, prints "main sees 42"),
CONSOLE_WINDOW_IMAGE alloc_threads.c's (a console program that creates a
window, prints "ok").
"""
import os, shutil, struct, subprocess, sys, tempfile

run, console, window, console_window = sys.argv[1:5]
failures = []


def check(what, ok, detail=''):
    if not ok:
        failures.append(what)
        print(f'FAIL {what} {detail}')


def program_headers(path):
    """(e_type, [p_type...]) of an ELF file."""
    d = open(path, 'rb').read()
    kind = struct.unpack_from('<H', d, 16)[0]
    phoff, = struct.unpack_from('<Q', d, 32)
    phnum, = struct.unpack_from('<H', d, 56)
    return kind, [struct.unpack_from('<I', d, phoff + i * 56)[0] for i in range(phnum)]


PT_INTERP, ET_EXEC = 3, 2
window_run = os.path.join(os.path.dirname(run), 'norvane-run-window')
kind, types = program_headers(run)
check('norvane-run is static at a fixed address (no interpreter, nothing to relocate)', kind == ET_EXEC and PT_INTERP not in types)
check('norvane-run-window lies next to norvane-run', os.path.isfile(window_run))
if os.path.isfile(window_run):
    check('norvane-run-window is linked dynamically', PT_INTERP in program_headers(window_run)[1])


def run_image(runner, image, *args):
    return subprocess.run([runner, image, *args], capture_output=True, text=True, timeout=60)


# With both runners: each kind of program runs.
r = run_image(run, console, 'abcd')
check('a console program runs', r.returncode == 4 and 'arg: abcd' in r.stdout, repr(r))
r = run_image(run, window)
check('a window program runs (through norvane-run-window)', r.returncode == 0 and 'main sees 42' in r.stdout, repr(r))
r = run_image(run, console_window)
check('a console program that creates a window runs', r.returncode == 0 and r.stdout == 'ok\n', repr(r))

# norvane-run alone: console programs need nothing else; a window program is
# refused with one message naming the missing runner.
with tempfile.TemporaryDirectory() as tmp:
    alone = os.path.join(tmp, 'norvane-run')
    shutil.copy(run, alone)
    r = run_image(alone, console, 'abcd')
    check('norvane-run alone runs a console program', r.returncode == 4 and 'arg: abcd' in r.stdout, repr(r))
    r = run_image(alone, window)
    check('norvane-run alone refuses a window program clearly',
          r.returncode == 1 and 'norvane-run-window' in r.stderr and 'main sees' not in r.stdout, repr(r))
    r = run_image(alone, console_window)
    check('norvane-run alone hands a console program that creates a window over',
          r.returncode == 1 and 'norvane-run-window' in r.stderr and r.stdout == '', repr(r))

print('ok' if not failures else 'FAILED')
sys.exit(1 if failures else 0)
