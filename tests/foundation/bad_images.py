#!/usr/bin/env python3
"""norvane-run refuses damaged images with one clear message and status 1.

bad_images.py NORVANE_RUN GOOD_IMAGE
"""
import os, struct, subprocess, sys, tempfile

run, good = sys.argv[1], sys.argv[2]
data = open(good, 'rb').read()
phoff = struct.unpack_from('<Q', data, 32)[0]


def patched(offset, fmt, value):
    d = bytearray(data)
    struct.pack_into(fmt, d, offset, value)
    return bytes(d)


def text_offset():
    phnum = struct.unpack_from('<H', data, 56)[0]
    for i in range(phnum):
        at = phoff + i * 56
        kind, flags = struct.unpack_from('<II', data, at)
        if kind == 1 and flags & 1:  # PT_LOAD, executable
            return struct.unpack_from('<Q', data, at + 8)[0]


def first_load(field, value):
    """The image with one field of its first PT_LOAD header set: 8 p_offset,
    16 p_vaddr, 32 p_filesz, 40 p_memsz."""
    d = bytearray(data)
    phnum = struct.unpack_from('<H', data, 56)[0]
    for i in range(phnum):
        at = phoff + i * 56
        if struct.unpack_from('<I', d, at)[0] == 1:  # PT_LOAD
            struct.pack_into('<Q', d, at + field, value)
            return bytes(d)


def first_load_vaddr(value):
    return first_load(16, value)


CASES = [
    # name,                 contents (None: no file),        message
    ('missing file',         None,                            'cannot open'),
    ('empty file',           b'',                             'not an ELF file'),
    ('not an ELF',           b'#!/bin/sh\necho hi\n',          'not an ELF file'),
    ('32-bit class',         patched(4, '<B', 1),             'not a 64-bit'),
    ('wrong machine',        patched(18, '<H', 3),            'not built for x86-64'),
    ('shared object',        patched(16, '<H', 3),            'not an executable image'),
    ('headers cut off',      data[:100],                      'truncated'),
    ('segment cut off',      data[:text_offset() + 16],           'truncated'),
    ('segment below 64 KiB', first_load_vaddr(0x1000),        'outside the program range'),
    ('segment past 1 TiB',   first_load_vaddr(0xffffffff000), 'outside the program range'),
    ('segment over norvane-run', first_load_vaddr(0x70000000), "over norvane-run's own code and data"),
    ('offset past the end',  first_load(8, 1 << 62),          'truncated'),
    ('file size wraps',      first_load(32, (1 << 64) - 1),   'larger in the file than in memory'),
    ('memory size wraps',    first_load(40, (1 << 64) - 8),   'outside the program range'),
]

failures = 0
with tempfile.TemporaryDirectory() as tmp:
    for name, contents, message in CASES:
        path = os.path.join(tmp, name.replace(' ', '_') + '.elf')
        if contents is not None:
            open(path, 'wb').write(contents)
        r = subprocess.run([run, path], capture_output=True, text=True, timeout=30)
        lines = r.stderr.strip().splitlines()
        ok = r.returncode == 1 and len(lines) == 1 and message in lines[0] and path in lines[0]
        if not ok:
            failures += 1
            print(f'FAIL {name}: status {r.returncode}, stderr {r.stderr!r}, expected {message!r}')
print('ok' if not failures else 'FAILED')
sys.exit(1 if failures else 0)
