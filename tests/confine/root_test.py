#!/usr/bin/env python3
"""The root folder's files against the program (confine_root.c): with the
default root (the current folder) nothing in it can be created, changed,
replaced or removed, through the services or by raw calls; a root named with
--root and a folder given with --write can be changed; --unconfined lets
every attempt through (so the refusals are not passing by testing nothing).
Each row runs in every kernel mode of norvane-run's testing switches
(Landlock ABI 1, 2, 4; no user namespaces for a user other than root).

root_test.py [--user] NORVANE_RUN IMAGE
--user: as root, the runs are made as the user 65534; as another user, as
that user. Without it the runs need root (else skipped with status 77).
"""
import os, shutil, subprocess, sys, tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile import plt_offset

NOBODY = 65534
SKIP = 77

MODES = [('', {}), ('abi1', {'NORVANE_TEST_LANDLOCK_ABI': '1'}), ('abi2', {'NORVANE_TEST_LANDLOCK_ABI': '2'}),
         ('abi4', {'NORVANE_TEST_LANDLOCK_ABI': '4'}),
         ('nouserns', {'NORVANE_TEST_NO_USERNS': '1', 'NORVANE_RUN_ALLOW_WEAKER': 'proc'})]

# name, options, the folder the program works in, what must happen to it
ROWS = [
    ('default root', [], '.', 'refused'),
    ('root named', ['--root', '.'], '.', 'through'),
    ('write grant', ['--write', 'sub'], 'sub', 'through'),
    ('write grant, root folder', ['--write', 'sub'], '.', 'refused'),
    ('unconfined', ['--unconfined'], '.', 'through'),
]

# options refused before the program runs: the message names the problem
BAD = [
    (['--write', '/etc'], 'not inside the root folder'),
    (['--write', 'sublink'], 'not inside the root folder'),  # a link out of the root
    (['--write', 'missing'], 'bad --write missing: No such file or directory'),
    (['--write', 'keep.txt'], 'bad --write keep.txt: not a folder'),
]

failures = []


def check(name, ok, detail=''):
    if not ok:
        failures.append(name)
        print('FAIL %s %s' % (name, detail))


def make_tree(root, owner):
    if os.path.exists(root):
        shutil.rmtree(root)
    os.mkdir(root, 0o755)
    for folder in (root, os.path.join(root, 'sub')):
        os.makedirs(folder, exist_ok=True)
        for name, text in (('keep.txt', 'original\n'), ('other.txt', 'other\n')):
            with open(os.path.join(folder, name), 'w') as f:
                f.write(text)
            os.chmod(os.path.join(folder, name), 0o644)
    os.symlink('/tmp', os.path.join(root, 'sublink'))
    if owner is not None:
        for top, dirs, files in os.walk(root):
            for n in [top] + [os.path.join(top, d) for d in dirs] + [os.path.join(top, f) for f in files]:
                os.lchown(n, owner, owner)


def snapshot(root):
    """Every entry under root: its kind, mode, size, change time and text."""
    out = {'.': os.lstat(root).st_mode}
    for top, dirs, files in os.walk(root):
        for n in dirs + files:
            p = os.path.join(top, n)
            s = os.lstat(p)
            text = open(p, 'rb').read() if os.path.isfile(p) and not os.path.islink(p) and n.endswith('.txt') else b''
            out[os.path.relpath(p, root)] = (s.st_mode, s.st_size, s.st_mtime_ns, s.st_ctime_ns, text)
    return out


def in_folder(entry, folder):
    """Whether a snapshot entry lies directly in folder (the folder itself
    apart from its mode: its times change with its entries)."""
    if folder == '.':
        return entry != '.' and '/' not in entry
    return entry == folder or os.path.dirname(entry) == folder


def results(out):
    got = {}
    for line in out.decode(errors='replace').splitlines():
        op, sep, r = line.rpartition(': ')
        if sep and r.lstrip('-').isdigit():
            got[op] = int(r)
    return got


def main():
    args = sys.argv[1:]
    user = args[:1] == ['--user']
    if user:
        args = args[1:]
    run, image = args
    as_root = os.geteuid() == 0
    if not user and not as_root:
        print('root_test.py: needs root: skipped')
        return SKIP
    prefix, owner = [], None
    if user and as_root:
        prefix, owner = ['setpriv', '--reuid=%d' % NOBODY, '--regid=%d' % NOBODY, '--clear-groups'], NOBODY
    top = tempfile.mkdtemp(prefix='nrv-root-test-')
    try:
        os.chmod(top, 0o755)
        # norvane-run (and its window runner) where the user can run them
        bindir = os.path.join(top, 'bin')
        os.mkdir(bindir)
        for name in ('norvane-run', 'norvane-run-window'):
            src = os.path.join(os.path.dirname(run), name)
            if os.path.isfile(src):
                shutil.copy(src, bindir)
        runner = os.path.join(bindir, 'norvane-run')
        offset = plt_offset(runner)
        root = os.path.join(top, 'root')
        for mode, env_add in MODES:
            if mode == 'nouserns' and not user:
                continue  # root needs no user namespace
            env = dict(os.environ, **env_add)
            for name, opts, folder, want in ROWS:
                if '--unconfined' in opts and mode:
                    continue
                for route in ('svc', 'raw'):
                    label = '%s [%s%s, %s]' % (name, mode or 'full', ', user' if user else '', route)
                    make_tree(root, owner)
                    shutil.copy(image, os.path.join(root, 'confine_root.elf'))
                    before = snapshot(root)
                    extra = [str(offset)] if route == 'raw' else []
                    r = subprocess.run(prefix + [runner, *opts, 'confine_root.elf', route, folder, *extra], cwd=root,
                                       env=env, capture_output=True, timeout=60)
                    got = results(r.stdout)
                    after = snapshot(root)
                    detail = 'status %d, %r, stderr %r' % (r.returncode, got, r.stderr[-400:])
                    check(label + ': ran to its end', r.returncode == 0 and 'mkdir' in got, detail)
                    if want == 'refused':
                        check(label + ': every change refused', got and all(v < 0 for v in got.values()), detail)
                        changed = sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))
                        check(label + ': the folder unchanged', not changed, 'changed: %r' % changed)
                    else:
                        check(label + ': every change made', got and all(v >= 0 for v in got.values()), detail)
                        check(label + ': the file made', os.path.exists(os.path.join(root, folder, 'made.txt')), detail)
                        if route == 'svc':  # the mode changed on the file named, and on nothing else
                            mode = os.stat(os.path.join(root, folder, 'keep.txt')).st_mode & 0o777
                            check(label + ': the mode of the file named changed', mode == 0o604, oct(mode))
                        others = [k for k in set(before) & set(after) if before[k] != after[k] and not in_folder(k, folder)]
                        check(label + ': nothing else changed', not others, 'changed: %r' % others)
        make_tree(root, owner)
        shutil.copy(image, os.path.join(root, 'confine_root.elf'))
        for opts, message in BAD:
            r = subprocess.run(prefix + [runner, *opts, 'confine_root.elf', 'svc', '.'], cwd=root,
                               capture_output=True, timeout=60)
            check('refused %s' % ' '.join(opts), r.returncode == 1 and message.encode() in r.stderr and not r.stdout,
                  'status %d %r %r' % (r.returncode, r.stdout[-200:], r.stderr[-400:]))
    finally:
        shutil.rmtree(top, ignore_errors=True)
    if failures:
        print('%d failed' % len(failures))
        return 1
    print('all rows hold')
    return 0


if __name__ == '__main__':
    sys.exit(main())
