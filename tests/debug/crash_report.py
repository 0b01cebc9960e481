#!/usr/bin/env python3
"""Runs a program that crashes and checks norvane-run's report of it.

crash_report.py --source FILE --exit N [--has TEXT]... [--lacks TEXT]... [--damage] -- command...

TEXT may name a line of FILE as @name: the number of the line that holds the
comment "@name" (the source's markers, so that the test follows edits).
--damage: the image (the command's last argument ending in .elf) is first
copied with its debugging sections overwritten by junk; the report must still
come, by the symbol table, within the test's time.
"""
import argparse, os, re, shutil, subprocess, sys, tempfile


def marker_lines(source):
    lines = {}
    for n, text in enumerate(open(source), 1):
        for m in re.finditer(r'@(\w+)', text):
            lines[m.group(1)] = n
    return lines


def damage(image, into):
    """A copy of image with every .debug_* section's bytes replaced by a repeating junk pattern."""
    out = os.path.join(into, os.path.basename(image))
    shutil.copy(image, out)
    sections = subprocess.run(['readelf', '-SW', image], capture_output=True, text=True, check=True).stdout
    data = bytearray(open(out, 'rb').read())
    hit = 0
    for m in re.finditer(r'\]\s+(\.debug_\w+)\s+\w+\s+[0-9a-f]+\s+([0-9a-f]+)\s+([0-9a-f]+)', sections):
        off, size = int(m.group(2), 16), int(m.group(3), 16)
        data[off:off + size] = (b'\xff\x07\x80\x01' * (size // 4 + 1))[:size]
        hit += 1
    open(out, 'wb').write(data)
    if hit == 0:
        sys.exit(f'{image} has no debugging sections to damage')
    return out


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--source', required=True)
    p.add_argument('--exit', type=int, required=True)
    p.add_argument('--has', action='append', default=[])
    p.add_argument('--lacks', action='append', default=[])
    p.add_argument('--damage', action='store_true')
    p.add_argument('cmd', nargs='+')
    a = p.parse_args()
    lines = marker_lines(a.source)
    expand = lambda t: re.sub(r'@(\w+)', lambda m: str(lines[m.group(1)]), t)
    work = tempfile.mkdtemp(prefix='crash-report-')
    try:
        cmd = list(a.cmd)
        if a.damage:
            cmd[-1] = damage(cmd[-1], work)
        r = subprocess.run(cmd, capture_output=True, text=True, timeout=60)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    bad = []
    if r.returncode != a.exit:
        bad.append(f'exit status {r.returncode}, expected {a.exit}')
    bad += [f'the report lacks {expand(t)!r}' for t in a.has if expand(t) not in r.stderr]
    bad += [f'the report has {expand(t)!r}' for t in a.lacks if expand(t) in r.stderr]
    print(r.stderr, end='')
    for b in bad:
        print('FAIL', b)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
