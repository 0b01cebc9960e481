#!/usr/bin/env python3
"""How a run ends: output kept and prompt, write errors reported, no process of
the run left behind, the terminal as it was. One table of cases.

lifetime_test.py NORVANE_RUN LIFETIME_IMAGE
"""
import os, pty, select, shlex, signal, subprocess, sys, tempfile, termios, time, fcntl, struct

from leftovers import left_after

RUN, IMAGE = sys.argv[1], sys.argv[2]
TAG = 'lifetime-%d' % os.getpid()  # names this test's processes (argv) for the leftover check
failures = []


def check(name, ok, detail=''):
    if not ok:
        failures.append(name)
        print('FAIL %s %s' % (name, detail))


def run_args(*args, extra=()):
    return [RUN, *extra, IMAGE, *args, TAG]


def no_leftovers(name):
    left = left_after(TAG, 5)
    check(name + ': no process left', not left, str(left))


def case_output_on_term():
    """Killed by SIGTERM after a second: the ticks it printed are in the file."""
    with tempfile.TemporaryFile() as f:
        p = subprocess.Popen(run_args('t'), stdout=f, stderr=subprocess.DEVNULL)
        time.sleep(1.1)
        p.send_signal(signal.SIGTERM)
        status = p.wait(10)
        f.seek(0)
        text = f.read().decode()
    check('term: ends by SIGTERM', status == -signal.SIGTERM, str(status))
    check('term: ticks kept', text.startswith('tick 0\ntick 1\ntick 2\n'), repr(text))
    no_leftovers('term')


def case_ignored_hangup():
    """Started with hangup and interrupt ignored (nohup, a background job): both
    leave the run going; SIGTERM still ends it with its output."""
    def ignore():
        signal.signal(signal.SIGHUP, signal.SIG_IGN)
        signal.signal(signal.SIGINT, signal.SIG_IGN)
    with tempfile.TemporaryFile() as f:
        p = subprocess.Popen(run_args('t'), stdout=f, stderr=subprocess.DEVNULL, preexec_fn=ignore)
        time.sleep(0.5)
        p.send_signal(signal.SIGHUP)
        p.send_signal(signal.SIGINT)
        time.sleep(0.7)
        going = p.poll() is None
        p.send_signal(signal.SIGTERM)
        status = p.wait(10)
        f.seek(0)
        text = f.read().decode()
    check('nohup: still going after SIGHUP and SIGINT', going)
    check('nohup: ends by SIGTERM', status == -signal.SIGTERM, str(status))
    check('nohup: ticks kept', text.startswith('tick 0\ntick 1\ntick 2\n'), repr(text))
    no_leftovers('nohup')


def case_term_mid_write():
    """SIGTERM while the output is written to a full pipe, part of a write
    done: every byte reaches the reader once, in order."""
    p = subprocess.Popen(run_args('n'), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    fd = p.stdout.fileno()
    time.sleep(0.5)  # the pipe full, the run waiting in a write
    got = os.read(fd, 8192)
    while len(got) < 8192:
        got += os.read(fd, 8192 - len(got))
    time.sleep(0.2)  # the write goes on with the room made, and waits again
    p.send_signal(signal.SIGTERM)
    while True:
        b = os.read(fd, 65536)
        if not b:
            break
        got += b
    status = p.wait(10)
    lines = got.split(b'\n')
    whole, rest = lines[:-1], lines[-1]
    ok = all(l == b'%07d' % i for i, l in enumerate(whole)) and (b'%07d' % len(whole)).startswith(rest)
    bad = next((i for i, l in enumerate(whole) if l != b'%07d' % i), None)
    check('term mid-write: no byte twice or lost', ok and len(whole) > 8192 // 8,
          'line %s of %d: %r' % (bad, len(whole), whole[bad] if bad is not None else rest))
    check('term mid-write: ends by SIGTERM', status == -signal.SIGTERM, str(status))
    no_leftovers('term mid-write')


def case_output_prompt():
    """Through a pipe a line shows while the program sleeps, not at exit."""
    p = subprocess.Popen(run_args('t'), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    start = time.monotonic()
    line = p.stdout.readline()
    took = time.monotonic() - start
    p.send_signal(signal.SIGINT)
    status = p.wait(10)
    check('pipe: first line', line == b'tick 0\n', repr(line))
    check('pipe: line before the end', took < 5, '%.1f s' % took)
    check('pipe: ends by SIGINT', status == -signal.SIGINT, str(status))
    no_leftovers('pipe')


def case_output_busy():
    """Through a pipe, output shows while the program computes without a call:
    a line after the buffer was emptied by a wait, and the last line after it
    was written out when full."""
    for mode, lines in (('b', 2), ('B', 2001)):
        p = subprocess.Popen(run_args(mode), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        text, deadline = b'', time.monotonic() + 5
        while text.count(b'\n') < lines and select.select([p.stdout], [], [], max(0, deadline - time.monotonic()))[0]:
            chunk = os.read(p.stdout.fileno(), 1 << 16)
            if not chunk:
                break
            text += chunk
        p.send_signal(signal.SIGINT)
        status = p.wait(10)
        got = text.split(b'\n')
        check('busy %s: shown before the end' % mode, len(got) == lines + 1 and got[-2] == b'busy', repr(text[-80:]))
        check('busy %s: lines whole' % mode, all(len(g) == 63 for g in got[:-2]))
        check('busy %s: ends by SIGINT' % mode, status == -signal.SIGINT, str(status))
        no_leftovers('busy ' + mode)


def case_write_errors():
    """/dev/full: a program that checks gets the error; one that does not is
    ended; both are told on standard error; a clean run stays clean."""
    rows = [  # mode, expected status, message expected
        ('w', 7, True),   # sees the error, exits with its own status
        ('W', 1, True),   # writes on: ended
        ('h', 1, True),   # one line, status 0, output lost at exit
    ]
    for mode, want, msg in rows:
        with open('/dev/full', 'wb') as full:
            r = subprocess.run(run_args(mode), stdout=full, stderr=subprocess.PIPE, timeout=30)
        err = r.stderr.decode()
        check('full %s: status' % mode, r.returncode == want, '%d %r' % (r.returncode, err))
        check('full %s: message' % mode, ('output lost' in err and 'No space left on device' in err) == msg, err)
    with tempfile.TemporaryFile() as f:
        r = subprocess.run(run_args('h'), stdout=f, stderr=subprocess.PIPE, timeout=30)
    check('file h: clean', r.returncode == 0 and r.stderr == b'', repr(r.stderr))


def case_waits():
    """Waits that begin with output waiting in the buffer (to a pipe) run their
    whole time: the output is written out first, nothing cuts them short."""
    r = subprocess.run(run_args('p'), capture_output=True, timeout=30)
    check('waits', r.returncode == 0 and r.stdout == b'waiting\npoll 0\nselect 0\npselect 0\n', repr(r))


def case_order():
    """Console, message and serial lines reach one file in the order of the calls."""
    with tempfile.TemporaryFile() as f:
        subprocess.run(run_args('o'), stdout=f, stderr=f, timeout=30)
        f.seek(0)
        text = f.read().decode()
    check('order', text == 'one\ntitle: two\nthree\nfour\nfive\n', repr(text))


def case_fork_tree():
    """A program that leaves a tree of sleeping processes behind: all end with the run."""
    r = subprocess.run(run_args('f'), capture_output=True, timeout=60)
    check('tree: status', r.returncode == 0, str(r.returncode))
    no_leftovers('tree')
    p = subprocess.Popen(run_args('F'), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    p.send_signal(signal.SIGTERM)
    p.wait(10)
    no_leftovers('tree killed')


def case_stopped_child():
    """A child that printed a line and stopped itself when main ends: the line
    is written out, the child ends with the run."""
    r = subprocess.run(run_args('S'), capture_output=True, timeout=30)
    check('stopped child: its line kept', r.returncode == 0 and
          sorted(r.stdout.splitlines()) == [b'from the stopped child', b'main ends'], '%d %r' % (r.returncode, r.stdout))
    no_leftovers('stopped child')


def case_start_host_gone():
    """The console start's shell fails (scripted): the waiting process does not poll forever."""
    start = time.monotonic()
    r = subprocess.run(run_args('h', extra=('--answer', '7390=-2')), capture_output=True, timeout=60)
    check('host gone: ends', time.monotonic() - start < 30)
    check('host gone: main ran', b'hello' in r.stdout, repr(r.stdout))
    no_leftovers('host gone')


def case_service_overflow():
    """The stack runs out inside a service: reported as such, earlier output kept."""
    with tempfile.TemporaryFile() as f:
        r = subprocess.run(run_args('s'), stdout=f, stderr=subprocess.PIPE, timeout=60)
        f.seek(0)
        text = f.read().decode()
    err = r.stderr.decode()
    check('overflow: status', r.returncode == 139, str(r.returncode))
    check('overflow: named', 'stack overflow (SIGSEGV)' in err and 'while servicing system call 7427' in err, err)
    check('overflow: not a bad pointer', 'bad pointer' not in err, err)
    check('overflow: output kept', text == 'before the overflow\n', repr(text))


def case_unmap_start_stack():
    r = subprocess.run(run_args('m'), capture_output=True, timeout=30)
    check('unmap own stack: refused', r.returncode == 0 and r.stdout == b'munmap -1\n', '%d %r %r' % (r.returncode, r.stdout, r.stderr))


def case_input_then_byte():
    """A line taken by napi_Input leaves the next byte to the next reader, from a
    pipe and from a file alike."""
    data = b'first line\nXsecond\nthird\n'
    want = b'10 [first line] X 6 [second]\n'
    r = subprocess.run(run_args('r'), input=data, capture_output=True, timeout=30)
    check('input pipe', r.stdout == want, repr(r.stdout))
    with tempfile.TemporaryFile() as f:
        f.write(data)
        f.seek(0)
        r = subprocess.run(run_args('r'), stdin=f, capture_output=True, timeout=30)
        check('input file', r.stdout == want, repr(r.stdout))
        check('input file: offset after the lines taken', os.lseek(f.fileno(), 0, os.SEEK_CUR) == len(b'first line\nXsecond\n'))


def case_input_next_reader():
    """Lines taken by napi_Input (read ahead) leave exactly the bytes after them
    to the next reader: the shell's next command after an exit or a crash, and
    the program's own readv, from a pipe and from a file alike."""
    data = b'first line\nsecond\nthird\n'
    rows = [('R', b'[first line]\nsecond\nthird\n'),
            ('C', b'[first line]\nsecond\nthird\n'),
            ('P', b'[first line]\nread [seco]\nnd\nthird\n')]
    for mode, want in rows:
        cmd = ' '.join(shlex.quote(a) for a in run_args(mode)) + ' 2>/dev/null; cat'
        r = subprocess.run(['sh', '-c', cmd], input=data, capture_output=True, timeout=30)
        check('next reader, pipe, %s' % mode, r.stdout == want, repr(r.stdout))
        with tempfile.TemporaryFile() as f:
            f.write(data)
            f.seek(0)
            r = subprocess.run(['sh', '-c', cmd], stdin=f, capture_output=True, timeout=30)
            check('next reader, file, %s' % mode, r.stdout == want, repr(r.stdout))


def tty_state(fd):
    return termios.tcgetattr(fd), fcntl.fcntl(fd, fcntl.F_GETFL), fcntl.ioctl(fd, termios.TIOCGWINSZ, b'\0' * 8)


def in_pty(args, until, then=None):
    """Runs args on a new pseudo-terminal; after `until` shows, calls then(pid).
    Returns the terminal's state before and after, and the exit status."""
    master, slave = pty.openpty()
    before = tty_state(slave)
    p = subprocess.Popen(args, stdin=slave, stdout=slave, stderr=slave, start_new_session=True)
    seen = b''
    deadline = time.monotonic() + 20
    while until not in seen and time.monotonic() < deadline:
        try:
            seen += os.read(master, 4096)
        except OSError:
            break
    if then:
        then(p)
    status = p.wait(20)
    after = tty_state(slave)
    os.close(master)
    os.close(slave)
    return before, after, status, seen


def case_terminal():
    """Killed while waiting for a key, or after changing the terminal: restored."""
    for name, mode, until, then in [
        ('getch killed', 'g', b'waiting', lambda p: (time.sleep(0.3), p.send_signal(signal.SIGTERM))),
        ('settings left changed', 'i', b'changed', None),
    ]:
        before, after, status, seen = in_pty(run_args(mode), until, then)
        check('terminal %s: ran' % name, until in seen, repr(seen))
        check('terminal %s: restored' % name, before == after, '%r != %r' % (before, after))
        no_leftovers('terminal ' + name)


for case in [case_output_on_term, case_ignored_hangup, case_term_mid_write, case_output_prompt, case_output_busy, case_write_errors, case_waits, case_order, case_fork_tree, case_stopped_child,
             case_start_host_gone, case_input_then_byte, case_input_next_reader, case_service_overflow, case_unmap_start_stack, case_terminal]:
    case()
print('FAILED: ' + ', '.join(failures) if failures else 'ok')
sys.exit(1 if failures else 0)
