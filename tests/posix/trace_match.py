#!/usr/bin/env python3
"""Runs a guest program under norvane-run with a raw trace and compares the
Linux-numbered calls it made with the "expect" lines the program printed.

trace_match.py -- norvane-run --trace - --trace-format raw [--answer ...] app.elf [args]

An expect line is "expect NR A1 .. A6 # what": hex values, '*' for any value,
'+' for any value but 0. Every traced call with a number below 3801 (the
native range) other than exit (60) must match the next expect line; the
program must also print "ok" and exit 0.
"""
import subprocess, sys

NATIVE_FIRST, EXIT = 3801, 60


def slot_ok(want, got):
    return want == '*' or (want == '+' and got != 0) or (want not in '*+' and int(want, 16) == got)


def main():
    cmd = sys.argv[sys.argv.index('--') + 1:]
    r = subprocess.run(cmd, capture_output=True, timeout=60)
    out, err = r.stdout.decode('latin-1'), r.stderr.decode('latin-1')
    expects = []
    for line in out.splitlines():
        if line.startswith('expect '):
            slots, _, what = line[7:].partition(' # ')
            expects.append((slots.split(), what))
    calls = []
    for line in err.splitlines():
        parts = line.split()
        if len(parts) == 9 and parts[7] == '=':
            try:
                nums = [int(p, 16) for p in parts[:7]]
            except ValueError:
                continue
            if nums[0] < NATIVE_FIRST and nums[0] != EXIT:
                calls.append((nums, line))
    bad = []
    for i in range(max(len(expects), len(calls))):
        want = expects[i] if i < len(expects) else None
        got = calls[i] if i < len(calls) else None
        if want and got and all(slot_ok(w, g) for w, g in zip(want[0], got[0])):
            continue
        bad.append('row %r: expected %s, traced %s' % (want[1] if want else '(none)',
                                                       ' '.join(want[0]) if want else '(no call)',
                                                       got[1] if got else '(no call)'))
        break  # the rest is out of step
    if r.returncode != 0 or not out.rstrip().endswith('ok'):
        bad.append('exit status %d' % r.returncode)
    if bad:
        print('command:', ' '.join(cmd))
        print('\n'.join(bad))
        print('--- stdout ---\n' + out[-6000:] + '\n--- stderr ---\n' + err[-6000:])
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
