#!/usr/bin/env python3
"""Runs a marshal table (a guest program built on tests/common/marshal.h)
under norvane-run with a raw trace and compares the traced calls with the
"expect" lines the program printed, in order.

trace_match.py [--exit N] [--answers FILE] -- norvane-run [options] app.elf [args]

The program's first line, "marshal WHICH ADDRESS", names the calls the table
accounts for: "linux" (numbers below 3801, the native range, other than exit),
"listed" (the numbers the expect lines name) or "all" (every call but the
table's own output lines, written from the buffer at ADDRESS). An expect line
is "expect NR A1 .. A6 # what": hex values, '*' for any value, '+' for any
value but 0. Each accounted call must match the next expect line, none may be
left over; the program must print "ok" last and exit with N (default 0).
--answers FILE adds the kernel's scripted results, one "NR=VALUE,..." a line
('#' starts a comment), as --answer options right after norvane-run.
"""
import argparse, subprocess, sys

NATIVE_FIRST, EXIT, OUTPUT = 3801, 60, 7381


def slot_ok(want, got):
    return want == '*' or (want == '+' and got != 0) or (want not in '*+' and int(want, 16) == got)


def answers(path):
    opts = []
    for line in open(path):
        line = line.split('#')[0].strip()
        if line:
            opts += ['--answer', line]
    return opts


def traced(err):
    """(seven numbers, line) of each raw trace line."""
    calls = []
    for line in err.splitlines():
        parts = line.split()
        if len(parts) == 9 and parts[7] == '=':
            try:
                calls.append(([int(p, 16) for p in parts[:7]], line))
            except ValueError:
                pass
    return calls


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--exit', type=int, default=0)
    p.add_argument('--answers')
    p.add_argument('cmd', nargs='+')
    a = p.parse_args()
    cmd = a.cmd[:1] + (answers(a.answers) if a.answers else []) + a.cmd[1:]
    r = subprocess.run(cmd, capture_output=True, timeout=60)
    out, err = r.stdout.decode('latin-1'), r.stderr.decode('latin-1')
    lines = out.splitlines()
    which, buffer = (lines[0].split()[1:3] + ['', ''])[:2] if lines and lines[0].startswith('marshal ') else ('', '')
    expects = []
    for line in lines:
        if line.startswith('expect '):
            slots, _, what = line[7:].partition(' # ')
            expects.append((slots.split(), what))
    listed = {int(e[0][0], 16) for e in expects}
    accounted = {
        'linux': lambda n: n[0] < NATIVE_FIRST and n[0] != EXIT,
        'listed': lambda n: n[0] in listed,
        'all': lambda n: not (n[0] == OUTPUT and '%x' % n[1] == buffer),
    }
    bad = []
    if which not in accounted:
        bad.append('the program did not open with "marshal linux|listed|all ADDRESS"')
        calls = []
    else:
        calls = [c for c in traced(err) if accounted[which](c[0])]
    for i in range(max(len(expects), len(calls))):
        want = expects[i] if i < len(expects) else None
        got = calls[i] if i < len(calls) else None
        if want and got and all(slot_ok(w, g) for w, g in zip(want[0], got[0])):
            continue
        bad.append('row %r: expected %s, traced %s' % (want[1] if want else '(none: a call more than the table)',
                                                       ' '.join(want[0]) if want else '(no call)',
                                                       got[1] if got else '(no call)'))
        break  # the rest is out of step
    if r.returncode != a.exit or not out.endswith('ok\n') or 'FAIL' in out:
        bad.append('exit status %d (expected %d), output ends %r' % (r.returncode, a.exit, out[-300:]))
    if bad:
        print('command:', ' '.join(cmd))
        print('\n'.join(bad))
        print('--- stdout ---\n' + out[-6000:] + '\n--- stderr ---\n' + err[-6000:])
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
