#!/usr/bin/env python3
"""Checks scripts.c's lines of text by their shape in the screenshot: the
width the interface reports is the width drawn (the ink ends there), no glyph
is the empty box of a character no font has, Latin's letters stand apart,
Arabic's are joined, a right-to-left line starts on the right, Devanagari is
shaped (narrower than its characters alone), emoji are in colour where a
colour emoji font is installed. The picture is kept as scripts.png.

scripts.py norvane-run image
"""
import os, shutil, subprocess, sys, tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screenshot import read_png  # noqa: E402

X, SIZE, STEP = 10, 24, 40
COLOUR_EMOJI = '/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf'


def inked(p):
    return min(p[:3]) < 160


def crop(rows, x0, x1, y0, y1):
    """The inked pixels of the area as a set of (x, y) relative to its ink's top left."""
    pts = [(x, y) for y in range(y0, y1) for x in range(x0, x1) if inked(rows[y][x])]
    if not pts:
        return set(), None
    left, top = min(x for x, _ in pts), min(y for _, y in pts)
    return {(x - left, y - top) for x, y in pts}, (left, top, max(x for x, _ in pts), max(y for _, y in pts))


def runs(rows, x0, x1, y0, y1):
    """Stretches of columns with ink, as (first, last) column."""
    cols = [any(inked(rows[y][x]) for y in range(y0, y1)) for x in range(x0, x1)]
    out, start = [], None
    for i, c in enumerate(cols + [False]):
        if c and start is None:
            start = i
        elif not c and start is not None:
            out.append((x0 + start, x0 + i - 1))
            start = None
    return out


def unlike(a, b):
    """How much two ink shapes differ: 0 the same, 1 nothing in common."""
    return 1 - len(a & b) / max(1, len(a | b))


def main():
    run, image = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as d:
        shot = os.path.join(d, 's.png')
        r = subprocess.run([run, '--screenshot', shot, image], capture_output=True, text=True, timeout=60)
        if r.returncode != 0:
            print(f'run: status {r.returncode}, errors {r.stderr!r}')
            return 1
        shutil.copy(shot, 'scripts.png')
        _, _, rows = read_png(shot)
    box, _ = crop(rows, 590, 720, 2, 42)
    problems = []
    if not box:
        problems.append('the missing character drew nothing (no empty box to compare with)')
    for i, line in enumerate(r.stdout.split('\n')[:-1]):
        name, drawn, calc, alone = line.split()
        drawn, calc, alone = int(drawn), int(calc), int(alone)
        y0, y1 = 2 + STEP * i, 2 + STEP * (i + 1)

        def bad(why):
            problems.append(f'{name}: {why}')
        if drawn != calc or drawn <= 0:
            bad(f'DrawTextl stored {drawn}, CalcTextWidth gives {calc}')
        shape, extent = crop(rows, 0, 390, y0, y1)
        if not extent:
            bad('nothing drawn')
            continue
        left, right = extent[0], extent[2] + 1
        if left < X - 2 or abs(right - (X + drawn)) > 3:
            bad(f'ink from x = {left} to {right}, the width reported puts its end at {X + drawn}')
        parts = runs(rows, 0, 390, y0, y1)
        for a, b in parts:
            glyph, _ = crop(rows, a, b + 1, y0, y1)
            if box and unlike(glyph, box) < 0.2:
                bad(f'an empty box at x = {a}')
        if name == 'latin' and len(parts) < 9:
            bad(f'{len(parts)} separate letters, want 9 or more')
        if name == 'arabic' and len(parts) > 3:
            bad(f'{len(parts)} separate pieces: the letters are not joined')
        if name == 'hebrew':
            first, _ = crop(rows, 390, 590, y0, y1)
            ends = [crop(rows, a, b + 1, y0, y1)[0] for a, b in (parts[-1], parts[0])]
            if not unlike(first, ends[0]) < unlike(first, ends[1]):
                bad('the first letter is not on the right')
        if name == 'devanagari' and not drawn < alone:
            bad(f'not shaped: {drawn} wide, its characters alone {alone}')
        if name == 'emoji' and os.path.exists(COLOUR_EMOJI):
            colour = sum(1 for y in range(y0, y1) for p in rows[y][:390] if max(p[:3]) - min(p[:3]) > 80)
            if colour < 100:
                bad(f'{colour} coloured pixels: not drawn in colour')
    print('\n'.join(problems) if problems else 'ok')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
