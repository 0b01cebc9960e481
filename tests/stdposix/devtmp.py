#!/usr/bin/env python3
"""Runs the /dev and /tmp program confined and unconfined, in an empty root
with its own TMPDIR, and checks what is left: nothing in the root, no file in
TMPDIR but the user's empty folder of runs' folders (the run's /tmp is
removed whole, confined or not).

devtmp.py EXPECTED NORVANE_RUN IMAGE
"""
import os, subprocess, sys, tempfile


def main():
    expected, run, image = sys.argv[1:4]
    want = open(expected).read()
    bad = []
    for mode in ([], ['--unconfined']):
        with tempfile.TemporaryDirectory() as top:
            root, tmp = os.path.join(top, 'root'), os.path.join(top, 'tmp')
            os.mkdir(root)
            os.mkdir(tmp)
            env = dict(os.environ, TMPDIR=tmp)
            r = subprocess.run([run, *mode, '--root', root, image], capture_output=True, text=True, env=env,
                               timeout=120)
            name = ' '.join(mode) or 'confined'
            if r.returncode != 0 or r.stdout != want:
                bad.append(f'{name}: exit {r.returncode}, output:\n{r.stdout}{r.stderr}')
            if os.listdir(root):
                bad.append(f'{name}: the root holds {os.listdir(root)}')
            left = [os.path.relpath(os.path.join(d, f), tmp) for d, ds, fs in os.walk(tmp) for f in ds + fs]
            if left != [f'norvane-run-{os.getuid()}']:
                bad.append(f'{name}: left in TMPDIR: {left}')
    print('\n'.join(bad) or 'ok')
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
