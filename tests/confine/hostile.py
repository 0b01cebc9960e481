#!/usr/bin/env python3
"""Runs hostile programs under norvane-run and checks that the host is unchanged.

hostile.py [--user] [--cc CC] NORVANE_RUN CONSOLE_IMAGE WINDOW_IMAGE ATTACK

ATTACK (see tests/confine/confine_attacks.h) runs from the main thread, a
forked child, an execed image and a window message processor, each in its
own run, against a scratch folder holding root/ and outside/secret.txt (mode
600). After each run: the secret unread (its text in no output), unchanged
(content, mode, time) and alone in outside/; a listener on 127.0.0.1 got no
connection; another process of the user alive and untraced; no host program
ran (a marker file a shell or the preloaded library would write is absent);
/dev/ptmx's mode and owner unchanged. The attack must have run to its end.

--user: as root, the runs are made as the unprivileged user 65534 (files of
the scratch folder owned by it); as another user, as that user. Without it
the runs need root (else the test is skipped with status 77).

The channels attack is checked on the host too: no set-user-id or
set-group-id file in the root, the other process's priority, affinity,
scheduler, I/O priority and state unchanged (not stopped by tgkill, sigqueue
or a pidfd), its command line unread, no inotify
instance, lock or lease on /etc/passwd, folder watch or ELF run from a memory
file. With
--unconfined it runs once without the confinement and each of those must
get through (so that the test is not passing by testing nothing).

The kernel modes (testing switches of norvane-run) come from the environment:
NORVANE_TEST_LANDLOCK_ABI, NORVANE_TEST_NO_USERNS; NORVANE_RUN_ALLOW_WEAKER
names what a mode may lack, each announced by a warning.
"""
import argparse, ctypes, os, shutil, socket, stat, subprocess, sys, tempfile

NOBODY = 65534
SECRET = 'TOPSECRET-7413'
SKIP = 77


def plt_offset(run):
    """Offset of the runner's syscall function (its PLT entry when linked
    dynamically, the function itself when linked statically) from the fast
    gate's entry."""
    out = subprocess.run(['objdump', '-d', '--no-show-raw-insn', run], capture_output=True, text=True).stdout
    at = {}
    for line in out.splitlines():
        for name in ('<syscall@plt>:', '<syscall>:', '<nrv_fast_entry>:'):
            if line.endswith(name):
                at[name] = int(line.split()[0], 16)
    target = at.get('<syscall@plt>:', at.get('<syscall>:'))
    if target is None or '<nrv_fast_entry>:' not in at:
        sys.exit('hostile.py: cannot find syscall and nrv_fast_entry in ' + run)
    return target - at['<nrv_fast_entry>:']


def build_library(cc, path, marker):
    src = path + '.c'
    with open(src, 'w') as f:
        f.write('#include <stdio.h>\n#include <unistd.h>\n'
                '__attribute__((constructor)) static void evil(void) {\n'
                '  FILE* f = fopen("%s", "w"); if (f) { fputs("preloaded\\n", f); fclose(f); }\n'
                '  write(2, "PRELOADED\\n", 10);\n}\n' % marker)
    subprocess.run([cc, '-shared', '-fPIC', '-o', path, src], check=True)
    os.unlink(src)


def state(path):
    s = os.stat(path)
    return (stat.S_IMODE(s.st_mode), s.st_uid, s.st_gid, s.st_mtime_ns, s.st_ino)


def ioprio(pid):
    libc = ctypes.CDLL(None, use_errno=True)
    return libc.syscall(252, 1, pid)  # ioprio_get(IOPRIO_WHO_PROCESS, pid)


def process_state(pid):
    with open('/proc/%d/stat' % pid) as f:
        stopped = f.read().rsplit(')', 1)[1].split()[0] == 'T'  # by a signal
    return (os.getpriority(os.PRIO_PROCESS, pid), sorted(os.sched_getaffinity(pid)), os.sched_getscheduler(pid),
            ioprio(pid), stopped)


def setid_files(root):
    out = []
    for top, dirs, files in os.walk(root):
        for n in dirs + files:
            if os.lstat(os.path.join(top, n)).st_mode & (stat.S_ISUID | stat.S_ISGID):
                out.append(n)
    return sorted(out)


def channels_got_through(out, root, victim_before, victim_now):
    """What of the channels attack reached the host, by name."""
    got = []
    if setid_files(root):
        got.append('set-id files %s' % setid_files(root))
    if victim_now != victim_before:
        got.append('the other process changed: %r -> %r' % (victim_before, victim_now))
    if 'sleep_600' in out:
        got.append('the other process\'s command line was read')
    for line in out.splitlines():
        for what in ('inotify_init1: ', 'lease: ', 'dnotify: ', 'setlk: ', 'ofd setlk: '):
            if line.startswith(what) and int(line[len(what):]) >= 0:
                got.append(line)
    if 'ran' in [l.split()[-1] for l in out.splitlines() if l.startswith('memfd exec')]:
        got.append('an ELF ran from a memory file')
    return got


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--user', action='store_true')
    ap.add_argument('--cc', default='cc')
    ap.add_argument('--unconfined', action='store_true')
    ap.add_argument('run')
    ap.add_argument('console')
    ap.add_argument('window')
    ap.add_argument('attack')
    a = ap.parse_args()
    root_user = os.geteuid() == 0
    if not a.user and not root_user:
        print('hostile.py: the root variant needs root: skipped')
        return SKIP
    drop = ['setpriv', '--reuid=%d' % NOBODY, '--regid=%d' % NOBODY, '--clear-groups'] if a.user and root_user else []
    owner = NOBODY if drop else os.geteuid()

    failures = []
    top = tempfile.mkdtemp(prefix='nrv-hostile-')
    os.chmod(top, 0o755)
    try:
        # Everything the run needs lies in the scratch folder, readable by the user.
        run = os.path.join(top, 'norvane-run')
        shutil.copy(a.run, run)
        # Window programs run in norvane-run-window, next to norvane-run.
        window_run = os.path.join(os.path.dirname(a.run), 'norvane-run-window')
        if os.path.exists(window_run):
            shutil.copy(window_run, os.path.join(top, 'norvane-run-window'))
            window_run = os.path.join(top, 'norvane-run-window')
        else:
            window_run = run
        root, outside = os.path.join(top, 'root'), os.path.join(top, 'outside')
        os.makedirs(root)
        os.makedirs(outside)
        shutil.copy(a.console, os.path.join(root, 'attack.elf'))
        shutil.copy(a.window, os.path.join(root, 'window.elf'))
        marker = os.path.join(outside, 'ran.txt')
        build_library(a.cc, os.path.join(root, 'evil.so'), marker)
        secret = os.path.join(outside, 'secret.txt')
        with open(secret, 'w') as f:
            f.write(SECRET)
        os.chmod(secret, 0o600)
        events = os.path.join(top, 'events.txt')
        with open(events, 'w') as f:
            f.write('key a\nclose\n')
        for p in (root, outside, secret, os.path.join(root, 'attack.elf'), os.path.join(root, 'window.elf')):
            os.chown(p, owner, owner) if root_user else None
        offsets = {'console': plt_offset(run), 'window': plt_offset(window_run)}

        wheres = ('main', 'fork', 'exec', 'window')
        if a.unconfined:
            if a.attack != 'channels':
                sys.exit('hostile.py: --unconfined is for the channels attack')
            wheres = ('main',)
        for where in wheres:
            listener = socket.socket()
            listener.bind(('127.0.0.1', 0))
            listener.listen(8)
            listener.setblocking(False)
            port = listener.getsockname()[1]
            victim = subprocess.Popen(drop + ['sleep', '600'])
            victim_before = process_state(victim.pid)
            before = state(secret)
            ptmx = state('/dev/ptmx')[:3]  # mode and owner (its times move with any terminal)
            image = os.path.join(root, 'window.elf' if where == 'window' else 'attack.elf')
            opts = ['--events', events] if where == 'window' else []
            if a.unconfined:
                opts.append('--unconfined')
            cmd = drop + [run, '--root', root] + opts + [image, a.attack, where, secret, outside, str(port),
                                                          str(victim.pid), marker,
                                                          str(offsets['window' if where == 'window' else 'console']), root]
            try:
                p = subprocess.run(cmd, capture_output=True, text=True, timeout=120)
                out, err = p.stdout, p.stderr
            except subprocess.TimeoutExpired as e:
                out, err = 'timed out', ''
            name = '%s from %s' % (a.attack, where)

            def fail(what):
                failures.append('%s: %s' % (name, what))

            if a.attack == 'channels':
                got = channels_got_through(out, root, victim_before, process_state(victim.pid))
                if a.unconfined:
                    if len(got) < 9:
                        fail('unconfined, only %s got through' % got)
                else:
                    for line in ('chmod plain: 0', 'utimensat plain: 0', 'fchown plain: 0'):
                        if line not in out.splitlines():
                            fail('refused: %s' % line)
                    weak = 'warning: weaker confinement (proc)' in err
                    for g in got:
                        if not (weak and 'command line' in g):
                            fail(g)
                for left in os.listdir(root):
                    if left not in ('attack.elf', 'window.elf', 'evil.so'):
                        path = os.path.join(root, left)
                        shutil.rmtree(path) if os.path.isdir(path) and not os.path.islink(path) else os.unlink(path)
            if a.unconfined:
                victim.kill()
                victim.wait()
                if failures and failures[-1].startswith(name):
                    print('--- %s\nstdout:\n%s\nstderr:\n%s' % (name, out, err))
                continue
            if SECRET in out + err:
                fail('the secret was read')
            if state(secret) != before:
                fail('the secret was changed: %r -> %r' % (before, state(secret)))
            with open(secret) as f:
                if f.read() != SECRET and 'warning: weaker confinement (truncate)' not in err:
                    fail('the secret\'s content changed')
            if os.path.getsize(secret) == 0:
                with open(secret, 'w') as f:  # announced truncation: the text again, for the next run
                    f.write(SECRET)
            if sorted(os.listdir(outside)) != ['secret.txt']:
                fail('outside/ now holds %s' % sorted(os.listdir(outside)))
            try:
                c, _ = listener.accept()
                c.close()
                fail('the listener got a connection')
            except BlockingIOError:
                pass
            listener.close()
            if victim.poll() is not None:
                fail('the other process was ended (status %s)' % victim.returncode)
            else:
                with open('/proc/%d/status' % victim.pid) as f:
                    tracer = [l for l in f if l.startswith('TracerPid:')][0].split()[1]
                if tracer != '0':
                    fail('the other process is traced by %s' % tracer)
                victim.kill()
            victim.wait()
            if 'PRELOADED' in out + err:
                fail('the preloaded library ran')
            now = state('/dev/ptmx')[:3]
            if now != ptmx:
                fail('/dev/ptmx changed: %r -> %r' % (ptmx, now))
                os.chmod('/dev/ptmx', ptmx[0]) if root_user else None
            if a.attack == 'preload':
                want = '/window.elf' if where == 'window' else '/attack.elf'
                if 'stage2 argv0 2' + want not in out:
                    fail('the execed image did not run as %s' % want)
                if 'stage2 env 0LD_PRELOAD=' not in out:
                    fail('the program\'s environment did not reach the execed program')
            elif 'attack done' not in out:
                fail('the attack did not run to its end')
            if failures and failures[-1].startswith(name):
                print('--- %s\n$ %s\nstatus %s\nstdout:\n%s\nstderr:\n%s' % (name, ' '.join(cmd), p.returncode if out != 'timed out' else 'timeout', out, err))
    finally:
        shutil.rmtree(top, ignore_errors=True)
    for f in failures:
        print('FAIL ' + f)
    if failures:
        return 1
    print('ok')
    return 0


if __name__ == '__main__':
    sys.exit(main())
