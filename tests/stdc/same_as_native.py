#!/usr/bin/env python3
"""Runs a program built natively and the same source built for Norvane; both
must give the same standard output and exit status, and the expected ones.

same_as_native.py [--exit N] [--stdin FILE] [--lacks TEXT]... [--has TEXT]... [--file NAME]...
                  -- native-command... -- norvane-command...
Each command runs in a scratch folder of its own ({dir} in an argument is that
folder; norvane-run is given it as --root). --file NAME: both runs must leave
the file NAME with the same bytes.
"""
import argparse, os, subprocess, sys, tempfile


def run(cmd, folder, stdin):
    cmd = [c.replace('{dir}', folder) for c in cmd]
    with open(stdin, 'rb') if stdin else open(os.devnull, 'rb') as f:
        r = subprocess.run(cmd, stdin=f, capture_output=True, cwd=folder, timeout=120)
    return r.returncode, r.stdout, r.stderr


def main():
    argv = sys.argv[1:]
    cut = [i for i, a in enumerate(argv) if a == '--']
    if len(cut) != 2:
        print('usage: same_as_native.py [options] -- native... -- norvane...')
        return 2
    p = argparse.ArgumentParser()
    p.add_argument('--exit', type=int, default=0)
    p.add_argument('--stdin')
    p.add_argument('--lacks', action='append', default=[])
    p.add_argument('--has', action='append', default=[])
    p.add_argument('--file', action='append', default=[])
    a = p.parse_args(argv[:cut[0]])
    native, guest = argv[cut[0] + 1:cut[1]], argv[cut[1] + 1:]
    with tempfile.TemporaryDirectory() as nd, tempfile.TemporaryDirectory() as gd:
        n = run(native, nd, a.stdin)
        g = run(guest, gd, a.stdin)
        bad = []
        if g[0] != n[0]:
            bad.append(f'exit status {g[0]} under norvane-run, {n[0]} natively')
        if n[0] != a.exit:
            bad.append(f'exit status {n[0]}, expected {a.exit}')
        if g[1] != n[1]:
            bad.append('standard output differs from the native run')
        out = g[1].decode('latin-1')
        bad += [f'output has {t!r}' for t in a.lacks if t in out]
        bad += [f'output lacks {t!r}' for t in a.has if t not in out]
        for name in a.file:
            paths = [os.path.join(d, name) for d in (nd, gd)]
            data = [open(q, 'rb').read() if os.path.exists(q) else None for q in paths]
            if data[1] is None or data[0] != data[1]:
                bad.append(f'file {name} differs from the native run (or is missing)')
        if bad:
            print('\n'.join(bad))
            for what, r in (('native', n), ('norvane', g)):
                print(f'--- {what} stdout ---\n' + r[1].decode('latin-1')[-3000:])
                print(f'--- {what} stderr ---\n' + r[2].decode('latin-1')[-2000:])
            return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
