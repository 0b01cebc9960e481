#!/usr/bin/env python3
"""Writes kernel/start-order.txt: the functions of norvane-run that a console
run executes (start, confinement, the console start's fork, a short program,
exit), for the static link to place together (ld.lld --symbol-ordering-file).
Code of a process comes in whole pages (64 KiB ones around each page fault):
packed, a run touches a few of them instead of most of norvane-run's text.
The functions the forked process runs come first, in the order first run
(the fork does not copy the page tables of the code: that process faults its
code in again), then the rest in the order first run. Then the small
variables (ours and the C library's): placed together, before the large
buffers, they share a few pages (each written page is a page fault, and one
more in each process that writes it after the fork).

    bench/tools/start_order.py [BUILD_DIR]    (default: build)

Needs the targets norvane-run, bench_hello and bench_stepcover built.
"""
import bisect
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HEADER = """\
# Functions of norvane-run that a console run executes, those of the forked
# process first, each group in the order first run, then the small variables
# (ours and the C library's): ld.lld places them together
# (--symbol-ordering-file), so that a run touches few pages of code and data.
# Made by bench/tools/start_order.py; a name that no longer exists is skipped.
"""
SMALL = 4096  # variables below this size are grouped; larger buffers follow them


def functions(binary):
    """Sorted (address, name) of the binary's functions."""
    out = subprocess.run(["nm", "-n", "--defined-only", binary], capture_output=True, text=True, check=True).stdout
    syms = []
    for line in out.splitlines():
        p = line.split()
        if len(p) == 3 and p[1] in "tTwWi":
            syms.append((int(p[0], 16), p[2]))
    return syms


def small_variables(binary):
    """Names of the binary's variables under SMALL bytes, ours and the C library's."""
    out = subprocess.run(["nm", "-S", "--defined-only", binary], capture_output=True, text=True, check=True).stdout
    names = []
    for line in out.splitlines():
        p = line.split()
        if len(p) == 4 and p[2] in "bBdD" and int(p[1], 16) < SMALL and p[3] not in names:
            names.append(p[3])
    return names


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    run = os.path.join(build, "kit", "bin", "norvane-run")
    hello = os.path.join(build, "bench", "bench_hello.elf")
    step = os.path.join(build, "bench", "bench_stepcover")
    syms = functions(run)
    starts = [a for a, _ in syms]
    first = {}  # name -> (forked first? 0 else 1, order)
    seq = 0
    for args in ([hello], [hello, "one", "two"], ["--unconfined", hello]):
        out = subprocess.run([step, "70000000", "80000000", run, *args], capture_output=True, text=True,
                             stdin=subprocess.DEVNULL, check=True).stdout
        for line in out.splitlines():
            addr, forked = line.split()
            i = bisect.bisect_right(starts, int(addr, 16)) - 1
            if i < 0:
                continue
            name = syms[i][1]
            key = (0 if forked == "1" else 1, seq)
            seq += 1
            if name not in first or key < first[name]:
                first[name] = key
    names = sorted(first, key=lambda n: first[n])
    names += small_variables(run)
    with open(os.path.join(ROOT, "kernel", "start-order.txt"), "w") as f:
        f.write(HEADER)
        f.writelines(n + "\n" for n in names)
    print(f"{len(first)} functions, {sum(1 for v in first.values() if v[0] == 0)} run by the forked process, "
          f"{len(names) - len(first)} variables")


if __name__ == "__main__":
    main()
