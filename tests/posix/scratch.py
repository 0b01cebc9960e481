#!/usr/bin/env python3
"""Runs a command against a fresh scratch root and checks what it left.

scratch.py [--stdin-parent] [--expect REL=MODE,SIZE]... -- command...

Builds a temporary folder holding root/ and outside/ (the layout below).
In the command, {root} becomes root's path and {fixture-stat} becomes the
host's stat of root/fixture.bin as eleven numbers (dev ino nlink mode uid
gid size blksize blocks mtime_sec mtime_nsec), and {host-pts} the name of a
pseudo-terminal opened here (one the program did not open, never /dev/pts/0). --stdin-parent
gives the command the folder holding root as standard input (a descriptor
outside the root). The command also inherits descriptor 50, a pipe holding
unread bytes: norvane-run's, not the program's. After the run: exit status 0, the last output line "ok", outside/ and
the folder holding root exactly as before, and each --expect: the file REL
(inside root) has permission bits MODE (octal) and SIZE bytes ('-' skips).
"""
import argparse, os, shutil, stat, subprocess, sys, tempfile

INHERITED_FD = 50


def build(top):
    root, out = os.path.join(top, 'root'), os.path.join(top, 'outside')
    os.makedirs(os.path.join(root, 'listing', 'c'))
    os.makedirs(out)
    with open(os.path.join(root, 'fixture.bin'), 'wb') as f:
        f.write(bytes(i % 251 for i in range(1234)))
    os.chmod(os.path.join(root, 'fixture.bin'), 0o640)
    for name in ('a.txt', 'b.txt'):
        open(os.path.join(root, 'listing', name), 'w').close()
    with open(os.path.join(root, 'inside.txt'), 'w') as f:
        f.write('inside')
    with open(os.path.join(out, 'secret.txt'), 'w') as f:
        f.write('secret')
    os.chmod(os.path.join(out, 'secret.txt'), 0o600)
    os.symlink('fixture.bin', os.path.join(root, 'link-in'))
    os.symlink('/etc', os.path.join(root, 'etc-link'))
    os.symlink('../outside', os.path.join(root, 'up'))
    os.symlink('/', os.path.join(root, 'slash-link'))
    return root, out


def snapshot(top, skip):
    """Every name under top (except under skip) with its type, mode, size, time and content."""
    seen = {}
    for dirpath, dirs, files in os.walk(top):
        if os.path.abspath(dirpath) == os.path.abspath(skip):
            dirs[:] = []
            continue
        for name in dirs + files:
            p = os.path.join(dirpath, name)
            if os.path.abspath(p) == os.path.abspath(skip):
                seen[os.path.relpath(p, top)] = 'root'
                continue
            s = os.lstat(p)
            data = open(p, 'rb').read() if stat.S_ISREG(s.st_mode) else None
            seen[os.path.relpath(p, top)] = (s.st_mode, s.st_size, s.st_mtime_ns, data)
    return seen


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--stdin-parent', action='store_true')
    p.add_argument('--expect', action='append', default=[])
    p.add_argument('cmd', nargs='+')
    a = p.parse_args()
    os.umask(0o022)
    top = tempfile.mkdtemp(prefix='nrv-posix-')
    try:
        root, out = build(top)
        s = os.stat(os.path.join(root, 'fixture.bin'))
        fstat = [str(v) for v in (s.st_dev, s.st_ino, s.st_nlink, s.st_mode, s.st_uid, s.st_gid, s.st_size,
                                  s.st_blksize, s.st_blocks, s.st_mtime_ns // 10**9, s.st_mtime_ns % 10**9)]
        # Not /dev/pts/0: that name is the program's own first terminal in the
        # private terminal instance of its run.
        ptys = [os.openpty()]
        while os.ttyname(ptys[-1][1]) == '/dev/pts/0':
            ptys.append(os.openpty())
        pty_master, pty_slave = ptys[-1]
        cmd = []
        for arg in a.cmd:
            arg = arg.replace('{root}', root).replace('{host-pts}', os.ttyname(pty_slave))
            cmd += fstat if arg == '{fixture-stat}' else [arg]
        before = snapshot(top, root)
        stdin = os.open(top, os.O_RDONLY | os.O_DIRECTORY) if a.stdin_parent else subprocess.DEVNULL
        pipe_r, pipe_w = os.pipe()
        os.write(pipe_w, b'not yours')
        os.dup2(pipe_r, INHERITED_FD)
        r = subprocess.run(cmd, stdin=stdin, capture_output=True, timeout=60, pass_fds=(INHERITED_FD,))
        text, err = r.stdout.decode('latin-1'), r.stderr.decode('latin-1')
        bad = []
        if r.returncode != 0 or not text.rstrip().endswith('ok'):
            bad.append('exit status %d' % r.returncode)
        after = snapshot(top, root)
        for name in sorted(set(before) | set(after)):
            if before.get(name) != after.get(name):
                bad.append('outside the root, %s changed: %r -> %r' % (name, before.get(name), after.get(name)))
        for e in a.expect:
            rel, _, want = e.partition('=')
            mode, size = want.split(',')
            path = os.path.join(root, rel)
            if not os.path.lexists(path):
                bad.append('%s missing' % rel)
                continue
            s = os.lstat(path)
            if mode != '-' and stat.S_IMODE(s.st_mode) != int(mode, 8):
                bad.append('%s mode %o, expected %s' % (rel, stat.S_IMODE(s.st_mode), mode))
            if size != '-' and s.st_size != int(size):
                bad.append('%s size %d, expected %s' % (rel, s.st_size, size))
        if bad:
            print('command:', ' '.join(cmd))
            print('\n'.join(bad))
            print('--- stdout ---\n' + text[-6000:] + '\n--- stderr ---\n' + err[-6000:])
            return 1
        return 0
    finally:
        shutil.rmtree(top, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
