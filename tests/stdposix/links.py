#!/usr/bin/env python3
"""The link check of the standard environment.

links.py FUNCTIONS TRELK_STD_CC WORK
Every header of FUNCTIONS compiles alone and after every other (all of them
in list order, then in reverse: one definition of each type in any order),
and a program that takes the address of every function links (built with
_GNU_SOURCE, which the GNU extensions among them need, as on Linux). Prints what
fails and exits 1, or "N functions link" and exits 0.
"""
import os, subprocess, sys


def compile_only(cc, work, name, text):
    src = os.path.join(work, name + '.c')
    with open(src, 'w') as f:
        f.write(text)
    r = subprocess.run([cc, '-fsyntax-only', '-Werror=implicit-function-declaration', src],
                       capture_output=True, text=True)
    return r.returncode == 0, r.stderr


def main():
    listing, cc, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    headers, functions = [], []
    for line in open(listing):
        words = line.split()
        if not words or words[0].startswith('#'):
            continue
        if words[0] not in headers:
            headers.append(words[0])
        functions += [f for f in words[1:] if f not in functions]
    failed = []
    for i, h in enumerate(headers):
        ok, err = compile_only(cc, work, f'alone{i}', f'#include <{h}>\n')
        if not ok:
            failed.append(f'<{h}> alone:\n{err}')
    includes = ''.join(f'#include <{h}>\n' for h in headers)
    backwards = ''.join(f'#include <{h}>\n' for h in reversed(headers))
    for name, text in (('forward', includes), ('backward', backwards)):
        ok, err = compile_only(cc, work, name, text)
        if not ok:
            failed.append(f'all headers, {name}:\n{err}')
    table = ''.join(f'    (void (*)(void))&{f},\n' for f in functions)
    # The GNU names (asprintf, memmem, strcasestr, ...) are declared with
    # _GNU_SOURCE, as with the GNU C library.
    program = ('#define _GNU_SOURCE\n' + includes + '\nvoid (*const table[])(void) = {\n' + table + '};\n'
               'int main(void) {\n    int n = 0;\n'
               '    for (unsigned i = 0; i < sizeof table / sizeof table[0]; i++) n += table[i] != 0;\n'
               '    printf("%d\\n", n);\n    return 0;\n}\n')
    src = os.path.join(work, 'table.c')
    with open(src, 'w') as f:
        f.write(program)
    r = subprocess.run([cc, '-Werror=implicit-function-declaration', '-Wno-incompatible-function-pointer-types',
                        src, '-o', os.path.join(work, 'table.elf')], capture_output=True, text=True)
    if r.returncode != 0:
        failed.append('the table of every function:\n' + r.stderr)
    for f in failed:
        print(f)
    if failed:
        return 1
    print(f'{len(functions)} functions link, {len(headers)} headers in any order')
    return 0


if __name__ == '__main__':
    sys.exit(main())
