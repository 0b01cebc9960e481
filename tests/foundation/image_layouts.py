#!/usr/bin/env python3
"""norvane-run maps an image's file pages where their offsets allow and reads
the rest in: the same program in other file layouts runs the same.

image_layouts.py NORVANE_RUN IMAGE
IMAGE is start_args.c's (prints its arguments, status 4).
"""
import os, struct, subprocess, sys, tempfile

run, image = sys.argv[1], sys.argv[2]
data = open(image, 'rb').read()
phoff, = struct.unpack_from('<Q', data, 32)
phnum, = struct.unpack_from('<H', data, 56)
PF_X, PF_W = 1, 2


def moved(flag, shift):
    """The image with the file bytes of the first PT_LOAD segment having flag
    copied to the file's end, at an offset `shift` bytes off its address's
    place in a page (0: on it), and its header pointed there."""
    d = bytearray(data)
    for i in range(phnum):
        at = phoff + i * 56
        kind, flags = struct.unpack_from('<II', d, at)
        off, vaddr, _, filesz = struct.unpack_from('<QQQQ', d, at + 8)
        if kind != 1 or not flags & flag:
            continue
        new = len(d) + 4096
        new += (vaddr - new) % 4096 + shift
        d += bytes(new - len(d)) + data[off:off + filesz]
        struct.pack_into('<Q', d, at + 8, new)
        return bytes(d)
    sys.exit('image_layouts.py: no such segment')


CASES = [
    # name,                              contents
    ('as built',                         data),
    ('code at a page-aligned new place', moved(PF_X, 0)),
    ('code off the page boundary',       moved(PF_X, 8)),
    ('data off the page boundary',       moved(PF_W, 24)),
]

failures = 0
with tempfile.TemporaryDirectory() as tmp:
    for name, contents in CASES:
        path = os.path.join(tmp, name.replace(' ', '_') + '.elf')
        open(path, 'wb').write(contents)
        r = subprocess.run([run, path, 'abcd'], capture_output=True, text=True, timeout=30)
        if r.returncode != 4 or 'arg: abcd\n' not in r.stdout or r.stderr:
            failures += 1
            print(f'FAIL {name}: status {r.returncode}, stdout {r.stdout!r}, stderr {r.stderr!r}')
print('ok' if not failures else 'FAILED')
sys.exit(1 if failures else 0)
