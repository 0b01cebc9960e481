#!/usr/bin/env python3
"""Runs norvane-run with --screenshot into a fresh folder and compares the
picture of the program's first window with a reference PNG: same size, and at
most LIMIT of the pixels differ by more than TOLERANCE in a channel (room for
anti-aliased text should a font or the rasteriser change a little).

screenshot.py [--update] REFERENCE.png -- norvane-run [options] image
--update writes the new picture over the reference instead of comparing.
"""
import argparse, os, shutil, struct, subprocess, sys, tempfile, zlib

TOLERANCE = 32
LIMIT = 0.005


def read_png(path):
    """8-bit RGB or RGBA, not interlaced: returns (width, height, rows of RGBA tuples)."""
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(f'{path}: not a PNG file')
    pos, idat = 8, b''
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            w, h, depth, ctype, _, _, interlace = struct.unpack('>IIBBBBB', body)
            if depth != 8 or ctype not in (2, 6) or interlace:
                raise ValueError(f'{path}: only 8-bit RGB/RGBA, not interlaced')
        elif kind == b'IDAT':
            idat += body
        pos += 12 + n
    bpp = 4 if ctype == 6 else 3
    raw, stride, prev, rows = zlib.decompress(idat), w * bpp, bytearray(w * bpp), []
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) + ((line[x * bpp + 3],) if bpp == 4 else (255,)) for x in range(w)])
        prev = line
    return w, h, rows


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--update', action='store_true')
    p.add_argument('reference')
    p.add_argument('cmd', nargs='+')
    a = p.parse_args()
    tmp = tempfile.mkdtemp()
    try:
        shot = os.path.join(tmp, 'shot.png')
        cmd = a.cmd[:1] + ['--screenshot', shot] + a.cmd[1:]
        r = subprocess.run(cmd, capture_output=True, text=True, timeout=120)
        if r.returncode != 0 or not os.path.exists(shot):
            print(f'FAIL {" ".join(cmd)}: exit {r.returncode}, no {shot}?\n{r.stdout}{r.stderr}')
            return 1
        if a.update:
            shutil.copy(shot, a.reference)
            return 0
        gw, gh, got = read_png(shot)
        ww, wh, want = read_png(a.reference)
        if (gw, gh) != (ww, wh):
            print(f'FAIL size {gw}x{gh}, reference {ww}x{wh}')
            return 1
        off = [(x, y) for y in range(gh) for x in range(gw)
               if max(abs(g - w) for g, w in zip(got[y][x], want[y][x])) > TOLERANCE]
        if len(off) > LIMIT * gw * gh:
            print(f'FAIL {len(off)} of {gw * gh} pixels differ from {a.reference}; first: ' +
                  ', '.join(f'({x},{y}) {got[y][x]} want {want[y][x]}' for x, y in off[:5]))
            return 1
        print(f'ok ({len(off)} pixels off)')
        return 0
    finally:
        shutil.rmtree(tmp)


if __name__ == '__main__':
    sys.exit(main())
