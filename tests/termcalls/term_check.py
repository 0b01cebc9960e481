#!/usr/bin/env python3
"""Checks of the native text-mode interface that need a look from outside the
program: the raw trace, standard input from a pipe or a terminal, the serial
file. term_check.py CHECK norvane-run image [args...]; CHECK is one of the
functions named check_* below. Prints the failing rows, exits 1 on failure."""
import os, pty, pwd, resource, signal, subprocess, sys, tempfile, termios, time

ANY = None  # a slot that may hold any value


def R(nr):  # the scripted result of number nr (term_marshal.c's R)
    return 0x5A00000000000000 | nr


# The marshalling table: what, number, six arguments, scripted answer (None:
# serviced for real). In term_marshal.c's order.
MARSHAL = [
    ('napi_Output', 7381, (0x1001, 0, 0, 0, 0, 0), None),
    ('napi_Input', 7382, (0x1002, 0, 0, 0, 0, 0), R(7382)),
    ('napi_Getch', 7383, (0, 0, 0, 0, 0, 0), 0x7766554443),
    ('napi_Getch', 7383, (0, 0, 0, 0, 0, 0), 0x1FF),
    ('napi_EndLine', 7384, (0, 0, 0, 0, 0, 0), None),
    ('napi_PrintLine', 7385, (0x1003, 0, 0, 0, 0, 0), None),
    ('napi_OutputSerial', 7427, (0x1004, 0, 0, 0, 0, 0), None),
    ('napi_OpenFile', 7387, (0x2001, 0, 0, 0, 0, 0), R(7387)),
    ('napi_CloseFile', 7388, (0x2002, 0, 0, 0, 0, 0), R(7388)),
    ('napi_SearchFile', 7416, (0x2003, 0x2004, 0x2005, 0, 0, 0), R(7416)),
    ('napi_Mkdir', 7425, (0x2006, 0, 0, 0, 0, 0), R(7425)),
    ('napi_CreateFile', 7420, (0x2007, 0, 0, 0, 0, 0), R(7420)),
    ('napi_DeleteFile', 7421, (0x2008, 0, 0, 0, 0, 0), R(7421)),
    ('napi_RenameFile', 7422, (0x2009, 0x200A, 0, 0, 0, 0), R(7422)),
    ('napi_ReadFile', 7423, (0x200B, 0x200C, 0xFEDCBA9876543210, 0x0123456789ABCDEF, 0, 0), R(7423)),
    ('napi_WriteFile', 7424, (0x200D, 0x200E, 0x8000000000000001, 0xFFFFFFFFFFFFFFFF, 0, 0), R(7424)),
    ('napi_Rmdir', 7444, (0x200F, 0, 0, 0, 0, 0), R(7444)),
    ('napi_Fork', 7389, (0, 0, 0, 0, 0, 0), R(7389)),
    ('napi_Execve', 7390, (0x3001, 0x3002, 0, 0, 0, 0), R(7390)),
    ('napi_RunArgs', 7450, (0x3003, 0x3004, 0, 0, 0, 0), R(7450)),
    ('napi_Run', 7439, (0x3005, 0, 0, 0, 0, 0), R(7439)),
    ('napi_Exit', 60, (0xFFFFFFFFFFFFFFFE, 0, 0, 0, 0, 0), 0),
    ('napi_KillProcess', 7449, (0x8000000000003006, 0, 0, 0, 0, 0), R(7449)),
    ('napi_GetTaskList', 7448, (0x3007, 0x3008, 0, 0, 0, 0), R(7448)),
    ('napi_GetSystemVersion', 7391, (0x3009, 0, 0, 0, 0, 0), R(7391)),
    ('napi_GetCpuModel', 7434, (0x300A, 0, 0, 0, 0, 0), R(7434)),
    ('napi_GetTime', 7412, (0, 0, 0, 0, 0, 0), R(7412)),
    ('napi_GetTimeX', 7433, (0x300B, 0, 0, 0, 0, 0), R(7433)),
    ('napi_FlushTime', 7445, (0, 0, 0, 0, 0, 0), R(7445)),
    ('napi_GetCurrentUser', 7413, (0x300C, 0, 0, 0, 0, 0), R(7413)),
    ('napi_GetMemorySize', 7435, (0, 0, 0, 0, 0, 0), R(7435)),
    ('napi_SendAppMessage', 7429, (0x300D, 0x300E, 0, 0, 0, 0), R(7429)),
    ('napi_Sleep', 7430, (0x8000000000000000, 0, 0, 0, 0, 0), R(7430)),
    ('napi_MapMemory (flags not sign-extended)', 7443, (0x300F, 0xFFFFFFFF00000001, 0xFFFFFFFF, 0, 0, 0), R(7443)),
    ('marker before the heap and helper calls', 7381, (0x4001, 0, 0, 0, 0, 0), None),
    ('marker after them: no call between', 7381, (0x4002, 0, 0, 0, 0, 0), None),
    ('check.h result line', 7381, (ANY, 0, 0, 0, 0, 0), None),
    ('napi_Broken', 7428, (ANY, 0, 0, 0, 0, 0), None),
]

# The console start, scripted: fork answers 0 (this process runs main), the
# readiness poll 1.
START = [('console start fork', 7389, (0, 0, 0, 0, 0, 0), 0),
         ('console start poll', 3801, (0, 0, 0, 0, 0, 0), 1)]

# napi_Printf's pieces: characters printed -> the calls (number, size).
PRINTF = [
    (0, []),
    (1, [(7386, 1)]),
    (1022, [(7386, 1022)]),
    (1023, [(7381, 1023)]),
    (1024, [(7381, 1023), (7386, 1)]),
    (2046, [(7381, 1023), (7381, 1023)]),
    (2500, [(7381, 1023), (7381, 1023), (7386, 454)]),
]

SYS_ENDLINE = 7384


def raw_calls(err):
    """(number, six arguments, result or None) of each raw trace line."""
    calls = []
    for line in err.splitlines():
        p = line.split()
        if len(p) == 9 and p[7] == '=':
            try:
                calls.append((int(p[0], 16), tuple(int(x, 16) for x in p[1:7]),
                              None if p[8] == '?' else int(p[8], 16)))
            except ValueError:
                pass
    return calls


def run(cmd, stdin=b'', timeout=60):
    r = subprocess.run(cmd, input=stdin, capture_output=True, timeout=timeout)
    return r.returncode, r.stdout.decode('latin-1'), r.stderr.decode('latin-1')


def report(cmd, bad, out='', err=''):
    if not bad:
        return 0
    print('command:', ' '.join(cmd))
    print('\n'.join(bad))
    print('--- stdout ---\n' + out[-3000:] + '\n--- stderr ---\n' + err[-3000:])
    return 1


def check_marshal(run_, image):
    """Every function's one call: number, arguments in order, zeros."""
    answers = {}
    for _, nr, _, ans in START + MARSHAL:
        if ans is not None:
            answers.setdefault(nr, []).append(ans)
    cmd = [run_, '--trace', '-', '--trace-format', 'raw']
    for nr, vals in answers.items():
        cmd += ['--answer', '%d=%s' % (nr, ','.join(hex(v) for v in vals))]
    cmd.append(image)
    code, out, err = run(cmd)
    calls = raw_calls(err)
    # The allocator's own calls (Linux numbers) may come before the table.
    rows = START + MARSHAL
    i, bad = 0, []
    for k, (what, nr, args, _) in enumerate(rows):
        while k == len(START) and i < len(calls) and calls[i][0] < 3801 and calls[i][0] != 60:
            i += 1
        got = calls[i] if i < len(calls) else None
        i += 1
        if got and got[0] == nr and all(w is ANY or w == g for w, g in zip(args, got[1])):
            continue
        bad.append('%s: expected %d %s, traced %s' % (
            what, nr, ' '.join('*' if a is ANY else hex(a) for a in args),
            '(no call)' if not got else '%d %s' % (got[0], ' '.join(hex(a) for a in got[1]))))
        break  # the rest is out of step
    if i < len(calls):
        bad.append('calls after napi_Broken: %s' % (calls[i:],))
    if code != 134 or not out.endswith('ok\n') or 'FAIL' in out:
        bad.append('exit status %d (expected 134 from napi_Broken), stdout %r' % (code, out[-300:]))
    return report(cmd, bad, out, err)


def check_printf(run_, image):
    """1023-character pieces through 7381 as they fill, the rest through 7386."""
    cmd = [run_, '--trace', '-', '--trace-format', 'raw', image] + [str(n) for n, _ in PRINTF]
    code, out, err = run(cmd)
    calls = [c for c in raw_calls(err) if c[0] in (7381, 7386, SYS_ENDLINE)]
    bad = []
    buffers = set()
    for n, want in PRINTF:
        got = []
        while calls and calls[0][0] != SYS_ENDLINE:
            c = calls.pop(0)
            got.append((c[0], c[2]))
            buffers.add(c[1])
        if calls:
            calls.pop(0)
        if got != want:
            bad.append('%d characters: expected %s, traced %s' % (n, want, got))
    if len(buffers) != 1 or any(b[1:] != (0,) * 5 for b in buffers):
        bad.append('pieces not all from one buffer with zeros after it: %s' % buffers)
    letters = ''.join(chr(ord('a') + i % 26) for i in range(2500))
    want_out = ''.join(letters[:n] + '\n' for n, _ in PRINTF)
    if out != want_out:
        bad.append('stdout differs from the printed text')
    if code != 0:
        bad.append('exit status %d' % code)
    return report(cmd, bad, out, err)


# Lines typed -> what term_console.c prints: length [text] kernel's result.
LONGEST = 1023
INPUT = [
    (b'hello\n', ['5 [hello] 5']),
    (b'crlf\r\n', ['4 [crlf] 4']),
    (b'\n', ['0 [] 0']),
    (b'x' * 2000 + b'\n' + b'after\n', ['%d [%s] %d' % (LONGEST, 'x' * LONGEST, LONGEST), '5 [after] 5']),
    (b'x' * LONGEST + b'\n', ['%d [%s] %d' % (LONGEST, 'x' * LONGEST, LONGEST)]),
    (b'no end of line', ['14 [no end of line] 14']),
    (b'', []),
]
END_OF_INPUT_LINE = '0 [] -1'

# Bytes from a pipe -> the one-key results: each byte, then -1.
KEYS = [
    (b'ab', [97, 98]),
    (b'\n\x00\xff', [10, 0, 255]),
    (b'', []),
]


def check_input(run_, image):
    """Lines from standard input: cut at the longest line, the rest dropped,
    nothing written past it (the guest checks its guard), end of input."""
    bad = []
    for stdin, lines in INPUT:
        cmd = [run_, image, 'line']
        code, out, err = run(cmd, stdin)
        want = '\n'.join(lines + [END_OF_INPUT_LINE]) + '\n'
        if code != 0 or out != want:
            bad.append('input %r: exit %d, stdout %r, expected %r' % (stdin[:40], code, out[:200], want[:200]))
    return report([run_, image, 'line'], bad)


def check_keys(run_, image):
    """One key from a pipe: the next byte, -1 at the end of input."""
    bad = []
    for stdin, codes in KEYS:
        code, out, err = run([run_, image, 'key'], stdin)
        want = ''.join('%d\n' % c for c in codes + [-1])
        if code != 0 or out != want:
            bad.append('input %r: exit %d, stdout %r, expected %r' % (stdin, code, out, want))
    return report([run_, image, 'key'], bad)


def check_key_terminal(run_, image):
    """One key from a terminal: taken without Enter and without echo; the
    terminal's settings are as before afterwards."""
    master, slave = pty.openpty()
    before = termios.tcgetattr(slave)
    p = subprocess.Popen([run_, image, 'onekey'], stdin=slave, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    bad = []
    # Typed once the program waits for the key: the terminal echoes what
    # arrives before.
    deadline = time.time() + 10
    while termios.tcgetattr(slave)[3] & termios.ICANON and time.time() < deadline and p.poll() is None:
        time.sleep(0.01)
    if termios.tcgetattr(slave)[3] & (termios.ICANON | termios.ECHO):
        bad.append('the terminal was not put in one-key mode (no line editing, no echo)')
    os.write(master, b'k')
    try:
        out, err = p.communicate(timeout=10)
    except subprocess.TimeoutExpired:
        p.kill()
        out, err = p.communicate()
        bad.append('the key was not taken without Enter')
    if p.returncode != 0 or out != b'k\n':
        bad.append('exit %s, stdout %r, expected %r' % (p.returncode, out, b'k\n'))
    if termios.tcgetattr(slave) != before:
        bad.append('terminal settings not restored')
    os.set_blocking(master, False)
    try:
        echoed = os.read(master, 100)
    except (BlockingIOError, OSError):
        echoed = b''
    if echoed:
        bad.append('the key was echoed: %r' % echoed)
    return report([run_, image, 'onekey'], bad, out.decode('latin-1'), err.decode('latin-1'))


def check_serial(run_, image):
    """Serial output: to standard error, to the --serial file (appended), and a
    file that cannot be opened named in one message."""
    text = 'to the serial line\nsecond\n'
    bad = []
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, 'serial.txt')
        with open(path, 'w') as f:
            f.write('before\n')
        rows = [  # options, stdout, expected file content, text stderr must hold, must lack
            ([], '', None, text, None),
            (['--serial', path], '', 'before\n' + text, None, 'serial'),
            (['--serial', d], '', None, 'cannot open the serial file ' + d, 'to the serial'),
        ]
        for opts, want_out, want_file, err_has, err_lacks in rows:
            code, out, err = run([run_] + opts + [image, 'serial'])
            got_file = open(path).read() if want_file is not None else None
            if code != 0 or out != want_out or got_file != want_file or \
                    (err_has and err_has not in err) or (err_lacks and err_lacks in err):
                bad.append('options %s: exit %d, stdout %r, file %r, stderr %r' % (opts, code, out, got_file, err))
    return report([run_, image, 'serial'], bad)


def check_files(run_, image):
    """Native files in a scratch root: the program's table, then the root on
    disk; nothing outside it. A write past the file-size limit fails and
    leaves the file as it was."""
    bad = []
    with tempfile.TemporaryDirectory() as outer:
        root = os.path.join(outer, 'root')
        os.mkdir(root)
        with open(os.path.join(root, 'keep.txt'), 'w') as f:
            f.write('keep')
        cmd = [run_, '--root', root, image]
        code, out, err = run(cmd)
        if code != 0 or out != 'ok\n':
            bad.append('exit %d, stdout %r' % (code, out))
        tree = sorted(os.listdir(root))
        if tree != ['escape.txt', 'keep.txt'] or open(os.path.join(root, 'keep.txt')).read() != 'keep':
            bad.append('root afterwards: %s' % tree)
        if os.listdir(outer) != ['root']:
            bad.append('outside the root: %s' % os.listdir(outer))

        # A file-size limit of 120 bytes: writing 200 bytes at 50 fails.
        big = os.path.join(root, 'big.txt')
        with open(big, 'w') as f:
            f.write('o' * 100)

        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (120, 120))
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        r = subprocess.run([run_, '--root', root, image, 'limit'], capture_output=True, timeout=60, preexec_fn=limit)
        if r.returncode != 0 or r.stdout != b'ok\n' or open(big).read() != 'o' * 100:
            bad.append('size limit: exit %d, stdout %r, file %r' % (r.returncode, r.stdout, open(big).read()))
            out, err = r.stdout.decode(), r.stderr.decode()
    return report(cmd, bad, out, err)


def check_info(run_, image):
    """System information against the host's own view."""
    cmd = [run_, image, 'info']
    start = time.time()
    code, out, err = run(cmd)
    got = {}
    tasks = []
    for line in out.splitlines():
        key, _, value = line.partition(' ')
        if key == 'task':
            pid, ppid, name, status, threads, memory = value.split()
            tasks.append((int(pid), int(ppid), name, int(status), int(threads), int(memory)))
        else:
            got[key] = value
    cpu = ''
    with open('/proc/cpuinfo') as f:
        cpu = next((l.split(':', 1)[1].strip() for l in f if l.startswith('model name')), os.uname().machine)
    euid = os.geteuid()
    fields = [int(x) for x in got.get('timex', '0 ' * 9).split()]
    sec, minute, hour, mday, mon, year, wday, yday, isdst = fields
    local = time.struct_time((year + 1900, mon + 1, mday, hour, minute, sec, wday - 1 if wday else 6, yday + 1, isdst))
    image_name = os.path.basename(image)[:15]
    rows = [  # what, holds
        ('exit status 0 and "ok"', code == 0 and out.endswith('ok\n')),
        ('version names Norvane and this Linux',
         got.get('version', '').startswith('Norvane') and os.uname().release in got.get('version', '')),
        ('processor model from /proc/cpuinfo', got.get('cpu') == cpu[:127]),
        ('time: milliseconds since 1970 UTC', abs(int(got.get('time', 0)) / 1000 - start) < 60),
        ('local time', abs(time.mktime(local) - start) < 60),
        ('local time: week day and year day', time.localtime(time.mktime(local))[6:8] == local[6:8]),
        ('user', got.get('user') == '%s %d' % (pwd.getpwuid(euid).pw_name, 0 if euid == 0 else 4)),
        ('memory size', int(got.get('memory', 0)) == os.sysconf('SC_PHYS_PAGES') * os.sysconf('SC_PAGE_SIZE')),
        ('two tasks: the shell stand-in and the program',
         sorted(t[2] for t in tasks) == sorted(['shell.elf', image_name])),
        ('the program is the shell\'s child, running, with memory',
         any(t[2] == image_name and t[3] == 0 and t[4] >= 1 and t[5] > 0 and
             any(s[2] == 'shell.elf' and s[0] == t[1] for s in tasks) for t in tasks)),
    ]
    return report(cmd, [what for what, holds in rows if not holds], out, err)


def main():
    check, run_, image, *args = sys.argv[1:]
    return globals()['check_' + check](run_, image, *args)


if __name__ == '__main__':
    sys.exit(main())
