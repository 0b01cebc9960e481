#!/usr/bin/env python3
"""Runs frames.c with --screenshot and checks what its two windows show
(see frames.c): window 1 the last refreshed frame A, window 2 frame A but for
the part refreshed last, which is frame B with a black rectangle over it.

frames.py norvane-run image
"""
import os, subprocess, sys, tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screenshot import read_png  # noqa: E402

W, H = 101, 37


def frame_a(x, y):
    return ((x * 7 + y) & 255, (y * 3 + x) & 255, (x ^ y) & 255, 255)


def frame_b(x, y):
    return ((255 - x) & 255, (y * 5) & 255, (x + y) & 255, 255)


def two(x, y):
    if 20 <= x <= 40 and 15 <= y <= 25:
        return (0, 0, 0, 255) if 10 <= x <= 30 and 10 <= y <= 20 else frame_b(x, y)
    return frame_a(x, y)


def main():
    run, image = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as d:
        shot = os.path.join(d, 'f.png')
        r = subprocess.run([run, '--screenshot', shot, image], capture_output=True, text=True, timeout=60)
        if r.returncode != 0 or r.stdout != 'ok\n':
            print(f'run: status {r.returncode}, output {r.stdout!r}, errors {r.stderr!r}')
            return 1
        bad = 0
        for name, want in (('f.png', frame_a), ('f-2.png', two)):
            w, h, rows = read_png(os.path.join(d, name))
            if (w, h) != (W, H):
                print(f'{name}: {w} x {h}, want {W} x {H}')
                bad += 1
                continue
            wrong = [(x, y) for y in range(H) for x in range(W) if rows[y][x] != want(x, y)]
            if wrong:
                x, y = wrong[0]
                print(f'{name}: {len(wrong)} pixels differ, first at ({x}, {y}): {rows[y][x]}, want {want(x, y)}')
                bad += 1
        print('ok' if not bad else 'FAILED')
        return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
