#!/usr/bin/env python3
"""norvane-gdb in batch mode on tests/debug/debug_target.c's image.

gdb_test.py --gdb norvane-gdb --run norvane-run --image IMAGE --source debug_target.c

session: break on main and on a file:line, run, step into square, backtrace
(main -> square), print an argument, a local and a global, continue to the
exit status. faults: the bad pointer given to a system call passes quietly;
the program's own null write stops in main; continuing ends with norvane-run's
report and status 139 (or gdb's word that the process is gone); this one is started as `norvane-run --gdb`.
runtime sources: a breakpoint in the runtime's napi_Printf lists its source
from the kit's src/. No SIGSYS shows in any.
"""
import argparse, os, re, subprocess, sys


def line_of(source, marker):
    for n, text in enumerate(open(source), 1):
        if marker in text:
            return n
    sys.exit(f'no line with {marker!r} in {source}')


def session(a, start, args, commands, expected, anywhere=()):
    cmd = start + ['-batch']
    for c in commands:
        cmd += ['-ex', c]
    cmd += [a.image] + args
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
    out = r.stdout
    bad = []
    at = 0
    for pattern in expected:
        m = re.compile(pattern, re.M).search(out, at)
        if not m:
            bad.append(f'missing, in this order: {pattern!r}')
            break
        at = m.end()
    bad += [f'missing: {t!r}' for t in anywhere if not re.search(t, out, re.M)]
    for word in ['SIGSYS', 'Cannot insert breakpoint', 'No symbol table']:
        if word in out:
            bad.append(f'output has {word!r}')
    if bad:
        print('command:', ' '.join(cmd))
        print('\n'.join(bad))
        print('--- output ---\n' + out[-6000:])
    return not bad


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--gdb', required=True)
    p.add_argument('--run', required=True)
    p.add_argument('--image', required=True)
    p.add_argument('--source', required=True)
    a = p.parse_args()
    name = re.escape(a.source.rsplit('/', 1)[-1])
    counter_line = line_of(a.source, 'line: counter')
    fault_line = line_of(a.source, 'line: fault')
    ok = session(a, [a.gdb], [], [
        'break main', f'break {a.source.rsplit("/", 1)[-1]}:{counter_line}', 'run', 'step', 'backtrace',
        'print x', 'continue', 'print result', 'info locals', 'print counter', 'next', 'print counter', 'continue',
    ], [
        r'Breakpoint \d+ at 0x[0-9a-f]+: file .*' + name,
        r'Breakpoint \d+ at 0x[0-9a-f]+: file .*' + name + f', line {counter_line}\\.',
        r'hit Breakpoint \d+, main \(argc=1, argv=0x[0-9a-f]+\) at .*' + name,
        r'^square \(x=3\) at .*' + name,
        r'^#0  square \(x=3\) at .*' + name,
        r'^#1  0x[0-9a-f]+ in main \(argc=1, argv=0x[0-9a-f]+\) at .*' + name,
        r'^\$1 = 3$',
        r'hit Breakpoint \d+, square \(x=3\) at .*' + name + f':{counter_line}',
        r'^\$2 = 9$',
        r'^result = 9$',
        r'^\$3 = 7$',
        r'^\$4 = 16$',
        r'^total 9$',
        r'exited with code 011\]',
    ])
    ok = session(a, [a.run, '--gdb'], ['a', 'b', 'c'], ['run', 'backtrace', 'print total', 'continue'], [
        r'signal SIGSEGV.*main \(argc=4, argv=0x[0-9a-f]+\) at .*' + name + f':{fault_line}',
        r'^#0  (0x[0-9a-f]+ in )?main \(argc=4',
        r'^\$1 = 36$',
        r'segmentation fault \(SIGSEGV\) at address 0x0 in main',
        # The process ends at once when the signal is passed on; gdb, still
        # resuming norvane-run's other threads, may report that instead of
        # the status.
        r'exited with code 0213\]|Couldn\'t get registers: No such process',
    ], anywhere=[r'^total 36$']) and ok
    # The runtime's own frames have their sources: in the kit's src/, where
    # norvane-gdb points gdb at (the objects name them under /norvane-kit/src).
    kit = os.path.dirname(os.path.dirname(os.path.abspath(a.gdb)))
    ok = session(a, [a.gdb], [], ['break napi_Printf', 'run', 'info source', 'list'], [
        r'hit Breakpoint \d+, napi_Printf \(fmt=.*\) at /norvane-kit/src/user/napi/termcalls\.cpp:\d+',
        r'^Located in ' + re.escape(kit) + r'/src/user/napi/termcalls\.cpp$',
        r'^\d+\s+extern "C" void napi_Printf\(WSTR fmt, \.\.\.\) \{$',
    ]) and ok
    print('ok' if ok else 'FAILED')
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
