#!/usr/bin/env python3
"""The kit's objects name their sources inside the kit, not on the machine that built it.

runtime_paths.py --kit DIR --dwarfdump llvm-dwarfdump --not-in DIR... 

Every object of the kit's runtime (obj-tui, obj-gui, their archives, the
standard environment's system layer) is read with llvm-dwarfdump: no
compile unit's name or folder, and no folder or file of its line table,
holds a folder given with --not-in (the source and build folders); every
compile unit of C or C++ names its source under /norvane-kit/src, and that
source is in the kit's src/.
"""
import argparse, glob, os, re, subprocess, sys

PREFIX = '/norvane-kit/src/'


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--kit', required=True)
    p.add_argument('--dwarfdump', required=True)
    p.add_argument('--not-in', action='append', required=True)
    a = p.parse_args()
    files = sorted(glob.glob(f'{a.kit}/obj-*/*.o') + glob.glob(f'{a.kit}/obj-*/*.a') + glob.glob(f'{a.kit}/stdc/lib/libnorvane.a'))
    bad, units = [], 0
    for f in files:
        dump = subprocess.run([a.dwarfdump, '--debug-info', '--debug-line', f], capture_output=True, text=True,
                              check=True).stdout
        dump = '\n'.join(l for l in dump.splitlines() if 'file format' not in l)  # the dump's own header names f
        for machine in a.not_in:
            if machine in dump:
                line = next(l for l in dump.splitlines() if machine in l)
                bad.append(f'{f}: names {machine}: {line.strip()}')
        # A compile unit's DW_AT_name is the first DW_AT_name after its tag.
        for m in re.finditer(r'DW_TAG_compile_unit.*?DW_AT_name\s+\("([^"]*)"\)', dump, re.S):
            units += 1
            name = m.group(1)
            if name.endswith(('.s', '.S')):
                continue  # the assembler names its units relative to the compile's folder (mapped): no source to show
            if not name.startswith(PREFIX):
                bad.append(f'{f}: a unit named {name}, not under {PREFIX}')
            elif not os.path.isfile(os.path.join(a.kit, 'src', name[len(PREFIX):])):
                bad.append(f'{f}: {name} is not in the kit\'s src/')
    print(f'{len(files)} files, {units} compile units')
    if len(files) < 10 or units < len(files):
        bad.append('too few objects or units read: the kit was not found?')
    for b in bad:
        print('FAIL', b)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
