#!/usr/bin/env python3
"""Runs one command and checks its exit status and output.

expect.py [--exit N] [--out TEXT | --out-file FILE] [--out-has TEXT]... [--err-has TEXT]...
          [--err-lacks TEXT]... [--err-count TEXT=N]... [--stdin TEXT] [--cwd DIR] -- command...
TEXT may use \\n, \\t and \\xNN escapes; FILE holds the expected standard output as
it is. Prints what differed and exits 1 on a mismatch.
"""
import argparse, subprocess, sys


def unescape(s):
    return s.encode('latin-1').decode('unicode_escape') if s is not None else None


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--exit', type=int, default=0)
    p.add_argument('--out')
    p.add_argument('--out-file')
    p.add_argument('--out-has', action='append', default=[])
    p.add_argument('--err-has', action='append', default=[])
    p.add_argument('--err-lacks', action='append', default=[])
    p.add_argument('--err-count', action='append', default=[], help='TEXT=N: TEXT occurs N times in stderr')
    p.add_argument('--stdin', default='')
    p.add_argument('--cwd')
    p.add_argument('--timeout', type=float, default=60)
    p.add_argument('cmd', nargs='+')
    a = p.parse_args()
    r = subprocess.run(a.cmd, input=unescape(a.stdin).encode('latin-1'), capture_output=True,
                       cwd=a.cwd, timeout=a.timeout)
    out = r.stdout.decode('latin-1')
    err = r.stderr.decode('latin-1')
    bad = []
    if r.returncode != a.exit:
        bad.append(f'exit status {r.returncode}, expected {a.exit}')
    want_out = open(a.out_file, encoding='latin-1').read() if a.out_file else unescape(a.out)
    if want_out is not None and out != want_out:
        bad.append(f'stdout {out!r}, expected {want_out!r}')
    bad += [f'stdout lacks {t!r}' for t in map(unescape, a.out_has) if t not in out]
    bad += [f'stderr lacks {t!r}' for t in map(unescape, a.err_has) if t not in err]
    bad += [f'stderr has {t!r}' for t in map(unescape, a.err_lacks) if t in err]
    for item in a.err_count:
        text, n = item.rsplit('=', 1)
        if err.count(unescape(text)) != int(n):
            bad.append(f'stderr has {unescape(text)!r} {err.count(unescape(text))} times, expected {n}')
    if bad:
        print('command:', ' '.join(a.cmd))
        print('\n'.join(bad))
        print('--- stdout ---\n' + out[-4000:] + '\n--- stderr ---\n' + err[-4000:])
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
