#!/usr/bin/env python3
"""Screenshots and the window options, from a table: each row runs
norvane-run in a fresh folder (optionally with an events script, which may
name screenshot files relative to that folder), then checks the exit status,
standard error, and the pictures written: their size and pixels at points.

shots.py NORVANE_RUN shots=IMAGE events=IMAGE react=IMAGE
the images of tests/windows/shots.c, events.c and react.c.
"""
import os, subprocess, sys, tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screenshot import read_png

RED, GREEN, WHITE = (255, 0, 0), (0, 255, 0), (255, 255, 255)
BACK = (240, 240, 255)                                    # win_events.c's window
FACE, EMPHASISED, MENU = (230, 230, 230), (45, 108, 223), (245, 245, 245)  # a button, the other style, the menu
MENU_AT = 'rclick 200 150\n'

ROWS = [
    # what the row shows, image, options, events script, exit, stderr has, {file: (width, height, [(x, y, rgb)])}
    ("exit: open window as last refreshed, closed one as it closed, unrefreshed one white",
     'shots', ['--screenshot', 'shot.png'], None, 0, '',
     {'shot.png': (40, 30, [(0, 0, RED), (39, 29, RED)]), 'shot-2.png': (20, 10, [(0, 0, GREEN), (19, 9, GREEN)]),
      'shot-3.png': (10, 10, [(0, 0, WHITE), (9, 9, WHITE)])}),
    ("script: screenshots before and with the menu open (a name with a space)",
     'events', [], 'screenshot before.png\n' + MENU_AT + 'screenshot menu open.png\nkey Escape\nclose\n', 0, '',
     {'before.png': (400, 300, [(300, 200, BACK), (11, 11, FACE), (151, 11, EMPHASISED), (202, 152, BACK)]),
      'menu open.png': (400, 300, [(300, 200, BACK), (11, 11, FACE), (202, 152, MENU)])}),
    ("script and --screenshot together: the closed window is written too",
     'events', ['--screenshot', 'end.png'], 'screenshot mid.png\nclose\n', 0, '',
     {'mid.png': (400, 300, [(300, 200, BACK)]), 'end.png': (400, 300, [(300, 200, BACK), (11, 11, FACE)])}),
    ("script lines wait for what main draws in answer to the line before",
     'react', [], 'key r\nscreenshot r.png\nkey g\nscreenshot g.png\nkey b\nclose\n', 0, '',
     {'r.png': (16, 16, [(0, 0, RED), (15, 15, RED)]), 'g.png': (16, 16, [(0, 0, GREEN), (15, 15, GREEN)])}),
    ("--screenshot needs a .png name", 'events', ['--screenshot', 'shot.txt'], None, 1,
     '--screenshot shot.txt: the name must end in .png', {}),
    ("--screenshot into a missing folder", 'events', ['--screenshot', 'nowhere/shot.png'], None, 1,
     '--screenshot nowhere/shot.png: there is no folder nowhere', {}),
    ("a script's screenshot needs a .png name, named by its line", 'events', [], 'wait 1\nscreenshot x.jpg\n', 1,
     'events.txt:2: screenshot x.jpg: the name must end in .png', {}),
    ("a script's screenshot needs a name", 'events', [], 'screenshot\n', 1, 'events.txt:1: bad event', {}),
    ("--display without a display: one message, status 1", 'events', ['--display'], None, 1,
     '--display: no display to show the windows on', {}),
]


def check(row, run, images):
    what, image, opts, events, status, err_has, files = row
    env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'SDL_VIDEODRIVER')}
    bad = []
    with tempfile.TemporaryDirectory() as tmp:
        cmd = [run] + opts
        if events is not None:
            with open(os.path.join(tmp, 'events.txt'), 'w') as f:
                f.write(events)
            cmd += ['--events', 'events.txt']
        r = subprocess.run(cmd + [images[image]], cwd=tmp, env=env, capture_output=True, text=True, timeout=60)
        if r.returncode != status:
            bad.append(f'exit {r.returncode}, want {status}: {r.stderr.strip()}')
        if err_has not in r.stderr:
            bad.append(f'stderr lacks {err_has!r}: {r.stderr.strip()!r}')
        written = sorted(n for n in os.listdir(tmp) if n.endswith('.png'))
        if written != sorted(files):
            bad.append(f'files {written}, want {sorted(files)}')
        for name, (w, h, points) in files.items():
            if name not in written:
                continue
            gw, gh, px = read_png(os.path.join(tmp, name))
            if (gw, gh) != (w, h):
                bad.append(f'{name}: {gw}x{gh}, want {w}x{h}')
                continue
            bad += [f'{name} ({x},{y}): {px[y][x][:3]}, want {rgb}' for x, y, rgb in points if px[y][x][:3] != rgb]
    return [f'FAIL {what}: {b}' for b in bad]


def main():
    run, images = sys.argv[1], dict(a.split('=', 1) for a in sys.argv[2:])
    bad = []
    for row in ROWS:
        bad += check(row, run, images)
    print('\n'.join(bad) or 'ok')
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
