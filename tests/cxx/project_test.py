#!/usr/bin/env python3
"""A CMake project built with the standard environment's toolchain files and
its tests run by ctest through norvane-run.

project_test.py --kit DIR --source DIR --work DIR --tests N

Configures SOURCE with <kit>/cmake/norvane-std-console.cmake (and the window
file, which must configure and build the same targets), builds it, and runs
ctest: all N tests must run and pass.
"""
import argparse, os, re, shutil, subprocess, sys


def run(cmd, what, failures):
    r = subprocess.run(cmd, capture_output=True, text=True, timeout=500)
    if r.returncode != 0:
        failures.append(f'{what}: {" ".join(cmd)} failed ({r.returncode})\n{r.stdout[-3000:]}\n{r.stderr[-2000:]}')
    return r


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--kit', required=True)
    p.add_argument('--source', required=True)
    p.add_argument('--work', required=True)
    p.add_argument('--tests', type=int, required=True)
    a = p.parse_args()
    failures = []
    for kind in ('console', 'window'):
        out = os.path.join(a.work, kind)
        shutil.rmtree(out, ignore_errors=True)
        toolchain = os.path.join(a.kit, 'cmake', f'norvane-std-{kind}.cmake')
        if run(['cmake', '-S', a.source, '-B', out, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Release',
                '-DCMAKE_TOOLCHAIN_FILE=' + toolchain], f'{kind}: configure', failures).returncode:
            continue
        if run(['cmake', '--build', out], f'{kind}: build', failures).returncode:
            continue
        if kind != 'console':
            continue
        r = run(['ctest', '--test-dir', out, '--output-on-failure'], f'{kind}: ctest', failures)
        m = re.search(r'(\d+)% tests passed, (\d+) tests failed out of (\d+)', r.stdout)
        if not m or int(m.group(3)) != a.tests or int(m.group(2)) != 0:
            failures.append(f'{kind}: ctest ran {m.group(3) if m else "no"} tests, expected {a.tests} passing\n'
                            + r.stdout[-3000:])
    print('\n'.join(failures) if failures else 'ok')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
