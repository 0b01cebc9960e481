#!/usr/bin/env python3
"""norvane-run against a careless or hostile program (hostile.c) and bad
input: processes collected, memory caps, oversized arguments, shared piped
input, whole file writes, the descriptor cap, a non-blocking terminal,
norvane-run's own memory, a bogus image, unknown calls. One table of cases;
each runs its attempt so that it would fail without the behaviour it checks.

hostile_test.py NORVANE_RUN HOSTILE_IMAGE
"""
import os, pty, pwd, re, select, shutil, signal, struct, subprocess, sys, tempfile, time

RUN, IMAGE = sys.argv[1], sys.argv[2]
ROOT = os.path.dirname(IMAGE)  # the image is /img_hostile.elf inside it
failures = []


def check(name, ok, detail=''):
    if not ok:
        failures.append(name)
        print('FAIL %s %s' % (name, detail))


def run(*args, opts=(), root=ROOT, timeout=60, **kw):
    return subprocess.run([RUN, '--root', root, *opts, IMAGE, *args], capture_output=True, timeout=timeout, **kw)


def case_collect():
    """300 short processes one after another under --procs 24: every one is
    collected as it ends, and the program's status still reaches the end."""
    r = run('collect', opts=('--procs', '24'))
    check('collect: all started', r.stdout == b'all collected\n', repr(r.stdout[-200:]) + repr(r.stderr[-300:]))
    check('collect: status kept', r.returncode == 3, str(r.returncode))


def case_memory():
    """Out of memory under --mem 128M: the task list, an unknown call's report
    and a start with 150 MB of arguments are answered, norvane-run goes on."""
    r = run('memory', opts=('--mem', '128M'))
    check('memory: answered', r.stdout == b'tasks answered\nstart refused\n' and r.returncode == 0,
          '%d %r %r' % (r.returncode, r.stdout, r.stderr[-300:]))
    check('memory: reported', b'unknown system call 4321 ' in r.stderr, repr(r.stderr[-300:]))


def case_args():
    """4 MiB of arguments: E2BIG to the caller (start and exec), at once."""
    start = time.monotonic()
    r = run('args')
    took = time.monotonic() - start
    check('args: E2BIG', r.stdout == b'start -7\nexec -7\n', repr(r.stdout) + repr(r.stderr[-300:]))
    check('args: nothing on standard error', r.stderr == b'', repr(r.stderr[-300:]))
    check('args: at once', took < 5, '%.1f s' % took)


def case_shared_input():
    """Two processes reading lines from one pipe: each line reaches exactly one."""
    for attempt in range(3):
        p = subprocess.Popen([RUN, '--root', ROOT, IMAGE, 'read'], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        for i in range(1, 2001, 20):  # in bursts, so that both processes wait for the next one
            p.stdin.write(b''.join(b'%d\n' % k for k in range(i, i + 20)))
            p.stdin.flush()
            time.sleep(0.002)
        out, err = p.communicate(timeout=60)
        r = subprocess.CompletedProcess(p.args, p.returncode, out, err)
        got = {}
        for l in r.stdout.decode().splitlines():
            who, _, n = l.partition(' ')
            got.setdefault(n, []).append(who)
        twice = [n for n, w in got.items() if len(w) > 1]
        lost = [i for i in range(1, 2001) if str(i) not in got]
        check('shared input: each line once (try %d)' % attempt, not twice and not lost and r.returncode == 0,
              '%d twice, %d lost, status %d %r' % (len(twice), len(lost), r.returncode, r.stderr[-300:]))


def case_whole_write():
    """SIGTERM while a new 64 MiB file is written: the file ends empty (as it
    was) or whole, never partly zeros. On tmpfs the file's blocks show while
    its space is reserved, before a byte is written: the signal lands then."""
    shm = '/dev/shm' if os.path.isdir('/dev/shm') else None
    for attempt in range(3):
        with tempfile.TemporaryDirectory(dir=shm) as root:
            big = os.path.join(root, 'big.bin')
            p = subprocess.Popen([RUN, '--root', root, IMAGE, 'write'], stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL)
            check('whole write: starts', p.stdout.readline() == b'writing\n')
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and p.poll() is None and os.stat(big).st_blocks == 0:
                pass
            p.send_signal(signal.SIGTERM)
            p.communicate(timeout=30)
            with open(big, 'rb') as f:
                data = f.read()
            whole = len(data) == 64 << 20 and data.count(b'x') == len(data)
            check('whole write: empty or whole (try %d)' % attempt, data == b'' or whole,
                  '%d bytes, %d zeros' % (len(data), data.count(b'\0')))
            check('whole write: ended by SIGTERM (try %d)' % attempt, p.returncode == -signal.SIGTERM,
                  str(p.returncode))


def case_files_cap():
    """--files 16 keeps the whole confinement (the user's name, /dev/ptmx, exec);
    below it one message names the smallest value."""
    name = pwd.getpwuid(os.getuid()).pw_name
    r = run('files', opts=('--files', '16'))
    want = ('user %s\nptmx opened\nhello\n' % name).encode()
    check('files 16: confinement whole', r.stdout == want and r.returncode == 0,
          '%d %r %r' % (r.returncode, r.stdout, r.stderr[-300:]))
    r = run('files', opts=('--files', '15'))
    check('files 15: refused', r.returncode != 0 and r.stdout == b'' and b'at least 16' in r.stderr
          and r.stderr.count(b'\n') == 1, '%d %r' % (r.returncode, r.stderr))


def case_slow_terminal():
    """Standard input made non-blocking on a terminal that shares its file
    description with standard output, read slowly: every line arrives."""
    master, slave = pty.openpty()
    p = subprocess.Popen([RUN, '--root', ROOT, IMAGE, 'flood'], stdin=slave, stdout=slave, stderr=slave,
                         start_new_session=True)
    os.close(slave)
    got = b''
    while True:
        time.sleep(0.002)
        if not select.select([master], [], [], 10)[0]:
            break
        try:
            chunk = os.read(master, 1024)
        except OSError:  # the other side has closed
            break
        if not chunk:
            break
        got += chunk
    status = p.wait(30)
    os.close(master)
    lines = got.replace(b'\r\n', b'\n').split(b'\n')
    check('slow terminal: every line', lines[:20000] == [b'line %05d of the flood' % i for i in range(20000)]
          and status == 0, 'status %d, %d lines, last %r' % (status, len(lines), lines[-3:]))


def case_own_memory():
    """norvane-run's memory stays out of the program's reach; its own does not."""
    r = run('unmap')
    check('own memory: refused and allowed as the rows say', r.stdout == b'unmap done\nok\n' and r.returncode == 0,
          '%d %r %r' % (r.returncode, r.stdout, r.stderr[-300:]))


def case_bogus_symbols():
    """An image whose symbol table claims 1 GiB (a sparse file): one clear
    message at once, status 1."""
    with tempfile.TemporaryDirectory() as tmp:
        bogus = os.path.join(tmp, 'bogus.elf')
        shutil.copy(IMAGE, bogus)
        with open(bogus, 'r+b') as f:
            eh = f.read(64)
            shoff, = struct.unpack_from('<Q', eh, 0x28)
            shnum, = struct.unpack_from('<H', eh, 0x3c)
            for k in range(shnum):
                f.seek(shoff + 64 * k)
                sh = f.read(64)
                if struct.unpack_from('<I', sh, 4)[0] == 2:  # SHT_SYMTAB: its size claims 1 GiB
                    f.seek(shoff + 64 * k + 32)
                    f.write(struct.pack('<Q', 1 << 30))
            f.truncate(os.path.getsize(IMAGE) + (1 << 30) + 4096)
        start = time.monotonic()
        r = subprocess.run([RUN, '--root', tmp, bogus], capture_output=True, timeout=60)
        took = time.monotonic() - start
    check('bogus symbols: refused', r.returncode == 1 and b'symbol table' in r.stderr and r.stderr.count(b'\n') == 1,
          '%d %r' % (r.returncode, r.stderr))
    check('bogus symbols: at once', took < 2, '%.1f s' % took)


def case_unknown_calls():
    """Each unknown number is reported once, below 8192 and above; past a few
    hundred numbers one line says the rest go unreported."""
    r = run('unknown')
    err = r.stderr.decode()
    for n in (5000, 8192, 9000, 100000, 0x7fffffffffffffff, (1 << 64) - 1):
        check('unknown %d: once' % n, err.count('unknown system call %d ' % n) == 1, err[:300])
    reported = len(re.findall(r'unknown system call', err))
    check('unknown: bounded', 200 < reported <= 6 + 256, str(reported))
    check('unknown: one last line', err.count('no longer reported') == 1, err[-300:])
    check('unknown: runs on', r.stdout == b'unknown done\n' and r.returncode == 0, repr(r.stdout))


def case_shared_tmp():
    """An image started by napi_RunArgs, and one a forked process execs, find
    the run's /tmp as the first image left it, without a word on standard
    error; the run's /tmp is gone afterwards."""
    with tempfile.TemporaryDirectory() as tmp:
        r = run('tmp', env=dict(os.environ, TMPDIR=tmp))
        runs = os.path.join(tmp, 'norvane-run-%d' % os.getuid())
        left = os.listdir(runs) if os.path.isdir(runs) else []
    check('shared tmp: one /tmp', r.stdout == b'read 7 shared\n' * 2 and r.stderr == b'' and r.returncode == 0,
          '%d %r %r' % (r.returncode, r.stdout, r.stderr[-300:]))
    check('shared tmp: removed', not left, str(left))


CASES = [case_collect, case_memory, case_args, case_shared_input, case_whole_write, case_files_cap,
         case_slow_terminal, case_own_memory, case_bogus_symbols, case_unknown_calls, case_shared_tmp]
only = sys.argv[3:]
for case in CASES:
    if not only or case.__name__[5:] in only:
        case()
print('%d failures' % len(failures) if failures else 'ok')
sys.exit(1 if failures else 0)
