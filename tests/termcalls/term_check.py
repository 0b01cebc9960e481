#!/usr/bin/env python3
"""Checks of the native text-mode interface that need a look from outside the
program: the raw trace, standard input from a pipe or a terminal, the serial
file. term_check.py CHECK -- norvane-run image [args...]; CHECK is one of the
functions named check_* below. Prints the failing rows, exits 1 on failure."""
import os, pty, pwd, resource, signal, subprocess, sys, tempfile, termios, time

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


def check_printf_diff(run_, image):
    """napi_Printf and the handler-driven reference print each case alike."""
    cmd = [run_, '--trace', '-', '--trace-format', 'raw', image]
    code, out, err = run(cmd)
    groups, cur = [], []
    for c in raw_calls(err):
        if c[0] == SYS_ENDLINE:
            groups.append(cur)
            cur = []
        elif c[0] in (7381, 7386):
            cur.append((c[0], c[2]))
    lines = out.split('\n')
    bad = []
    if len(groups) != 600 or len(lines) != 602 or lines[600:] != ['ok', '']:
        bad.append('expected 300 pairs of prints and "ok": %d groups, %d lines' % (len(groups), len(lines)))
    for k in range(0, min(len(groups), len(lines)) - 1, 2):
        if groups[k] != groups[k + 1]:
            bad.append('case %d: pieces %s, reference %s' % (k // 2, groups[k], groups[k + 1]))
        if lines[k] != lines[k + 1]:
            bad.append('case %d: the texts differ' % (k // 2))
    if code != 0:
        bad.append('exit status %d' % code)
    return report(cmd, bad[:10], out, err)


# Lines typed -> what console.c prints: length [text] kernel's result.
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


def check_printf_threads(run_, image):
    """Main and a message processor print at once: every line whole, each
    side's lines all there and in order."""
    cmd = [run_, image]
    code, out, err = run(cmd, timeout=120)
    lines = out.split('\n')
    bad = [] if code == 0 and lines[-1] == '' else ['exit status %d, or no final newline' % code]
    side = {'processor': [], 'main': []}
    tail = {'processor': 'abcdefghijklmnopqrstuvwxyz', 'main': 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'}
    width = {'processor': 5, 'main': 8}
    for line in lines[:-2]:
        p = line.split(' ')
        if len(p) != 3 or p[0] not in side or p[2] != tail[p[0]] or len(p[1]) != width[p[0]] or not p[1].isdigit():
            bad.append('torn line %r' % line)
            break
        side[p[0]].append(int(p[1]))
    last = lines[-2] if len(lines) > 1 else ''
    if not last.startswith('main printed '):
        bad.append('last line %r' % last)
    elif side['main'] != list(range(int(last.split()[2]))):
        bad.append("main's lines lost or out of order")
    if side['processor'] != list(range(20000)):
        bad.append("the processor's lines lost or out of order")
    return report(cmd, bad, out, err)


def main():
    check, dashes, run_, image, *args = sys.argv[1:]
    assert dashes == '--', 'usage: term_check.py CHECK -- norvane-run image [args...]'
    return globals()['check_' + check](run_, image, *args)


if __name__ == '__main__':
    sys.exit(main())
