#!/usr/bin/env python3
"""Runs tests/guest/win_marshal.c's image with every window call answered
(nothing is serviced) and compares the raw trace lines of the window calls,
in order, with the table below: number and the six arguments.

marshal.py NORVANE_RUN IMAGE
"""
import subprocess, sys

M = 0xFFFFFFFFFFFFFFFF
ROWS = [
    # what the row shows                                  nr    arg1     arg2     arg3        arg4    arg5    arg6
    ("CreateWindow: handle address, then the record",     7392, 0x1000,  0x2000,  0,          0,      0,      0),
    ("SetWindowTitle",                                    7393, 5,       0x3000,  0,          0,      0,      0),
    ("CloseWindow: zeros after the handle",               7394, 5,       0,       0,          0,      0,      0),
    ("SetIcon",                                           7395, 5,       0x3000,  0,          0,      0,      0),
    ("GetWindowSize: width address, then height",         7426, 5,       0x1008,  0x1010,     0,      0,      0),
    ("SetMsgPrcor",                                       7405, 5,       0x4000,  0,          0,      0,      0),
    ("RefreshWindow: zeros after the handle",             7409, 5,       0,       0,          0,      0,      0),
    ("RefreshPartWindow: 0xFFFFFFFF zero-extended",       7438, 5,       1,       2,          0xFFFFFFFF, 4,  0),
    ("CreateWindow with null pointers still calls",       7392, 0,       0,       0,          0,      0,      0),
    ("CloseWindow with handle 0 still calls",             7394, 0,       0,       0,          0,      0,      0),
    ("DrawPoint",                                         7396, 5,       1,       2,          0x11223344, 0,  0),
    ("DrawLine: colour 0xFFFFFFFF zero-extended",         7397, 5,       1,       2,          3,      4,      0xFFFFFFFF),
    ("DrawRect, fill false: 7398, no flag passed",        7398, 5,       1,       2,          3,      4,      0xFF),
    ("DrawRect, fill true: 7399",                         7399, 5,       1,       2,          3,      4,      0xFF),
    ("DrawRect, fill byte 0x80: 7399",                    7399, 5,       1,       2,          3,      4,      0xFF),
    ("DrawText",                                          7402, 5,       1,       2,          0x3000, 16,     0xFF),
    ("DrawTextl: x=1, y=2 packed",                        7414, 5,       0x100000002, 0x3000, 16,     0xFF,   0x1018),
    ("DrawTextl: x=0xFFFFFFFF, y=0 packed",               7414, 5,       0xFFFFFFFF00000000, 0x3000, 16, 0xFF, 0x1018),
    ("DrawSWText y=0: y'=0, size 10",                     7415, 5,       10,      0,          0x3000, 10,     0xFF),
    ("DrawSWText y=1: y'=1",                              7415, 5,       11,      1,          0x3000, 10,     0xFF),
    ("DrawSWText y=2: y'=0",                              7415, 5,       12,      0,          0x3000, 10,     0xFF),
    ("DrawSWText y=3: y'=1",                              7415, 5,       13,      1,          0x3000, 10,     0xFF),
    ("CalcTextWidth",                                     7431, 0x3000,  12,      0,          0,      0,      0),
    ("DrawSvg, byte 0x80: exactly 1",                     7446, 5,       1,       2,          30,     0x3000, 1),
    ("DrawSvg, false: 0",                                 7446, 5,       1,       2,          30,     0x3000, 0),
    ("DrawFA, byte 0x80: exactly 1",                      7447, 5,       1,       2,          30,     0x3000, 1),
    ("DrawFA, false: 0",                                  7447, 5,       1,       2,          30,     0x3000, 0),
    ("DrawBMP",                                           7403, 5,       1,       2,          3,      4,      0x3000),
    ("DrawPNG",                                           7404, 5,       1,       2,          3,      4,      0x3000),
    ("DrawPicture",                                       7419, 5,       1,       2,          3,      4,      0x3000),
    ("GetPicSize: the two addresses, then the path",      7440, 0x1020,  0x1024,  0x3000,     0,      0,      0),
    ("ReadBuffer",                                        7406, 5,       1,       2,          3,      4,      0x5000),
    ("WriteBuffer",                                       7407, 5,       1,       2,          3,      4,      0x5000),
    ("ReadBufferA",                                       7417, 5,       1,       2,          3,      4,      0x5000),
    ("WriteBufferA",                                      7408, 5,       1,       2,          3,      4,      0x5000),
    ("Button(id 7, 10, 20): x, y, then the id",           7410, 5,       10,      20,         7,      0x3000, 0),
    ("ButtonEmp: 64-bit id and x",                        7411, 5,       0x100000000, 20,     M,      0x3000, 0),
    ("DeleteButton: the id in arg2",                      7432, 5,       7,       0,          0,      0,      0),
    ("RegisterRightButtonMenu",                           7436, 5,       0x6000,  3,          0,      0,      0),
    ("RegisterRightButtonMenu, count 0 still calls",      7436, 5,       0x6000,  0,          0,      0,      0),
    ("DeleteRightButtonMenu",                             7437, 5,       0,       0,          0,      0,      0),
]

ANSWERS = {7431: "0x123456789", 7446: "-1,0x100000005", 7447: "-2,0x1FFFFFFFF"}


def main():
    run, image = sys.argv[1:3]
    numbers = sorted({r[1] for r in ROWS})
    cmd = [run, "--trace", "-", "--trace-format", "raw"]
    for n in numbers:
        cmd += ["--answer", f"{n}={ANSWERS.get(n, '0')}"]
    r = subprocess.run(cmd + [image], capture_output=True, text=True, timeout=60)
    got = [l.split(" = ")[0] for l in r.stderr.splitlines() if l.split(" ")[0] in {f"{n:x}" for n in numbers}]
    bad = []
    for i, row in enumerate(ROWS):
        want = " ".join(f"{v:x}" for v in row[1:])
        line = got[i] if i < len(got) else "(no call)"
        if line != want:
            bad.append(f"FAIL {row[0]}: got {line!r} want {want!r}")
    if len(got) > len(ROWS):
        bad.append(f"FAIL {len(got) - len(ROWS)} window calls more than the table: {got[len(ROWS):]}")
    if r.returncode != 0 or "ok" not in r.stdout:
        bad.append(f"FAIL the program: exit {r.returncode}, output {r.stdout!r}")
    print("\n".join(bad) or "ok")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
