#!/usr/bin/env python3
"""norvane-run refuses bad option values with one message and status 1, before
the program runs: nothing read without end, nothing wrapped or saturated.

bad_options.py NORVANE_RUN IMAGE
"""
import os, subprocess, sys, tempfile

RUN, IMAGE = sys.argv[1], sys.argv[2]
tmp = tempfile.mkdtemp()
big = os.path.join(tmp, 'big.txt')
with open(big, 'w') as f:
    f.write('wait 1\n' * 200000)
wrap = os.path.join(tmp, 'wrap.txt')
with open(wrap, 'w') as f:
    f.write('click 4294967306 10\n')

ROWS = [  # options, text the message must hold
    (['--events', tmp], 'not a regular file'),
    (['--events', '/dev/zero'], 'not a regular file'),
    (['--events', big], 'larger than 1 MiB'),
    (['--events', wrap], 'wrap.txt:1: bad event'),
    (['--answer', '7381=18446744073709551616'], 'bad --answer'),
    (['--answer', '7381=-9223372036854775809'], 'bad --answer'),
    (['--answer', '99999999999999999999=1'], 'bad --answer'),
]
bad = 0
for opts, want in ROWS:
    r = subprocess.run([RUN, *opts, IMAGE], capture_output=True, text=True, timeout=30)
    if r.returncode != 1 or want not in r.stderr or r.stdout:
        bad += 1
        print(f'FAIL {opts}: exit {r.returncode}, stderr {r.stderr!r}, stdout {r.stdout!r}')
for f in os.listdir(tmp):
    os.unlink(os.path.join(tmp, f))
os.rmdir(tmp)
print('FAILED' if bad else 'ok')
sys.exit(1 if bad else 0)
