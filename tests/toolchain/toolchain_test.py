#!/usr/bin/env python3
"""The kit's CMake toolchain files against the drivers.

toolchain_test.py --kit DIR --source DIR --build DIR --work DIR

An image built with CMake and a toolchain file is byte for byte the image the
driver builds from the same source (same flags, objects and link order), for
console and window programs, C and C++. The language standards are C11 and
C++11 unless the project chooses another (CMAKE_C_STANDARD,
CMAKE_CXX_STANDARD).
"""
import argparse, filecmp, os, shutil, subprocess, sys

failures = []


def build(a, name, toolchain, source, options=()):
    out = os.path.join(a.work, name)
    shutil.rmtree(out, ignore_errors=True)
    steps = [['cmake', '-S', os.path.join(a.source, 'tests', 'toolchain', 'project'), '-B', out, '-G', 'Ninja',
              '-DCMAKE_TOOLCHAIN_FILE=' + os.path.join(a.kit, 'cmake', toolchain), '-DIMAGE_SOURCE=' + source,
              *options], ['cmake', '--build', out]]
    for cmd in steps:
        r = subprocess.run(cmd, capture_output=True, text=True, timeout=300)
        if r.returncode != 0:
            failures.append(f'{name}: {" ".join(cmd)} failed\n{r.stdout[-2000:]}\n{r.stderr[-2000:]}')
            return None
    return os.path.join(out, 'image.elf')


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--kit', required=True)
    p.add_argument('--source', required=True)
    p.add_argument('--build', required=True)
    p.add_argument('--work', required=True)
    a = p.parse_args()
    examples = os.path.join(a.source, 'examples')
    same = [
        ('console-cpp', 'norvane-console.cmake', 'hello.cpp', 'example_hello.elf'),
        ('console-c', 'norvane-console.cmake', 'files.c', 'example_files.elf'),
        ('window-c', 'norvane-window.cmake', 'paint.c', 'example_paint.elf'),
    ]
    for name, toolchain, source, driver_image in same:
        image = build(a, name, toolchain, os.path.join(examples, source))
        theirs = os.path.join(a.build, 'examples', driver_image)
        if image and not filecmp.cmp(image, theirs, shallow=False):
            failures.append(f'{name}: {image} differs from the driver\'s {theirs}')
    here = os.path.join(a.source, 'tests', 'toolchain')
    standards = [
        ('std-c-default', 'std.c', [], '201112\n'),
        ('std-c17', 'std.c', ['-DCMAKE_C_STANDARD=17'], '201710\n'),
        ('std-cpp-default', 'std.cpp', [], '201103\n'),
        ('std-cpp17', 'std.cpp', ['-DCMAKE_CXX_STANDARD=17'], '201703\n'),
        ('std-cpp20', 'std.cpp', ['-DCMAKE_CXX_STANDARD=20'], '202002\n'),
    ]
    for name, source, options, want in standards:
        image = build(a, name, 'norvane-console.cmake', os.path.join(here, source), options)
        if not image:
            continue
        r = subprocess.run([os.path.join(a.kit, 'bin', 'norvane-run'), image], capture_output=True, text=True,
                           timeout=60)
        if r.stdout != want or r.returncode != 0:
            failures.append(f'{name}: printed {r.stdout!r} (status {r.returncode}), expected {want!r}')
    print('\n'.join(failures) if failures else 'ok')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
