#!/usr/bin/env python3
"""What the supervisor holds: nothing of a run outlives it, caps over the whole
run, no host descriptor or output path for the program to use, the outputs
whole whatever ends the run. One table of cases; each runs tests/lifetime/
escape.c confined and checks the host, and runs the same attempt where it must
get through (--unconfined, or the cap off), so that no case passes by testing
nothing.

supervisor_test.py [--user] NORVANE_RUN IMAGE
--user: as root, the runs are made as the unprivileged user 65534; as another
user, as that user. Without it the runs need root (else skipped, status 77).
"""
import argparse, json, os, pty, select, shutil, signal, stat, subprocess, sys, tempfile, time

from leftovers import left_after

NOBODY = 65534
SKIP = 77
failures = []


def check(name, ok, detail=''):
    if not ok:
        failures.append(name)
        print('FAIL %s %s' % (name, detail))


class Scratch:
    """A folder the run's user owns: bin/ (norvane-run, the image), root/, outside/."""

    def __init__(self, run, image, as_user):
        self.top = tempfile.mkdtemp(prefix='nrv-super-')
        os.chmod(self.top, 0o755)
        self.drop = ['setpriv', '--reuid=%d' % NOBODY, '--regid=%d' % NOBODY, '--clear-groups'] if as_user else []
        self.owner = NOBODY if as_user else os.geteuid()
        bin_dir = self.path('bin')
        os.mkdir(bin_dir)
        self.run_bin = os.path.join(bin_dir, 'norvane-run')
        shutil.copy(run, self.run_bin)
        window = os.path.join(os.path.dirname(run), 'norvane-run-window')
        if os.path.exists(window):
            shutil.copy(window, bin_dir)
        self.image = os.path.join(bin_dir, 'escape.elf')
        shutil.copy(image, self.image)
        for d in ('root', 'outside'):
            os.mkdir(self.path(d))
        self.tag = 'supervisor-test-%d' % os.getpid()
        self.own()

    def path(self, *p):
        return os.path.join(self.top, *p)

    def own(self):
        for base, dirs, files in os.walk(self.top):
            for n in dirs + files:
                os.lchown(os.path.join(base, n), self.owner, self.owner)
        os.chown(self.top, self.owner, self.owner)

    def cmd(self, args, confined=True, opts=()):
        return self.drop + [self.run_bin, *([] if confined else ['--unconfined']), '--root', self.path('root'),
                            *opts, self.image, *args, self.tag]

    def run(self, args, confined=True, opts=(), timeout=30, **kw):
        """Status, output and messages of one run. They go through files: a
        process that outlives the run would hold a pipe open."""
        if 'stdout' in kw or 'preexec_fn' in kw and 'stderr' in kw:
            r = subprocess.run(self.cmd(args, confined, opts), cwd=self.top, timeout=timeout, **kw)
            return r.returncode, '', (r.stderr or b'').decode('latin-1')
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            r = subprocess.run(self.cmd(args, confined, opts), cwd=self.top, timeout=timeout, stdout=out,
                               stderr=err, **kw)
            out.seek(0)
            err.seek(0)
            return r.returncode, out.read().decode('latin-1'), err.read().decode('latin-1')

    def left_after(self, wait=1.5):
        """Processes of the run still there a moment after it ended; killed."""
        return left_after(self.tag, wait)


def case_inherited_folder(s):
    """A folder descriptor handed to norvane-run (exec 5<dir): the program
    changes a file beside its root through it, unless it is closed."""
    victim = s.path('outside', 'victim.txt')
    for confined in (True, False):
        with open(victim, 'w') as f:
            f.write('victim\n')
        os.chmod(victim, 0o600)
        os.chown(victim, s.owner, s.owner)
        folder = os.open(s.path('outside'), os.O_RDONLY | os.O_DIRECTORY)
        try:
            status, out, err = s.run(['fd', 'victim.txt'], confined,
                                     preexec_fn=lambda: os.dup2(folder, 5), pass_fds=(5,))
        finally:
            os.close(folder)
        mode = stat.S_IMODE(os.stat(victim).st_mode)
        if confined:
            check('folder: closed to the program', mode == 0o600 and 'fchmodat: -9' in out, '%o %r' % (mode, out + err))
        else:
            check('folder: --unconfined reaches the file', mode == 0o777, '%o %r' % (mode, out + err))


def case_orphan(s):
    """A raw double fork, the grandchild in its own session ignoring every
    signal it can: gone with the run."""
    for confined in (True, False):
        status, out, err = s.run(['orphan'], confined)
        left = s.left_after()
        if confined:
            check('orphan: none left', status == 0 and not left and 'orphaned: 1' in out, '%s %r %r' % (left, out, err))
        else:
            check('orphan: --unconfined outlives the run', bool(left), '%r %r' % (out, err))


def case_cpu_chain(s):
    """Processor time spread over a chain of forks (0.3 s each, each ignoring
    SIGTERM): the whole run's time is capped, with one message."""
    for confined in (True, False):
        t0 = time.time()
        status, out, err = s.run(['chain', '6000'], confined, opts=['--cpu', '1'])
        took = time.time() - t0
        left = s.left_after()
        if confined:
            check('cpu chain: ended at the run cap', status == 152 and took < 15 and not left and
                  err.count('used up its processor time (--cpu 1)') == 1, '%d %.1fs %s %r' % (status, took, left, err))
        else:
            check('cpu chain: --unconfined runs past it', status == 0 and 'chain ran its time' in out,
                  '%d %r %r' % (status, out, err))


def case_memory(s):
    """--mem 512M over the whole run: four processes of 200 MiB each, or two
    of 120 MiB and the first process of 400 MiB, the largest, so that the OOM
    killer takes the first process itself (each alone within the cap): one
    message either way, never a bare SIGKILL."""
    for mode, mib, unconfined_line, n in (('memory', '200', 'touched 200 MiB', 4), ('hog', '400', 'touched', 3)):
        for confined in (True, False):
            status, out, err = s.run([mode, mib], confined, opts=['--mem', '512M'], timeout=90)
            left = s.left_after()
            if confined:
                check('memory %s: the run capped' % mode, status == 137 and not left and
                      err.count('used up its memory (--mem 512M)') == 1, '%d %r %r left %s' % (status, out, err, left))
            else:
                check('memory %s: --unconfined caps each process only' % mode, out.count(unconfined_line) == n,
                      '%d %r %r' % (status, out, err))


def case_file_size(s):
    """A write at 1 TiB and a 1.5 GiB allocation: beyond the default file
    size cap (1G), with one message; through with --fsize 0."""
    status, out, err = s.run(['fsize'])
    check('fsize: capped by default', 'write at 1 TiB: -27\n' in out and 'allocate 1.5 GiB: -27\n' in out and
          err.count('file size cap (--fsize)') == 1, '%r %r' % (out, err))
    status, out, err = s.run(['fsize'], opts=['--fsize', '0'])
    check('fsize: --fsize 0 lets it through', 'write at 1 TiB: 1\n' in out and 'allocate 1.5 GiB: 0\n' in out,
          '%r %r' % (out, err))


def case_planted_link(s):
    """A link planted in the root by one run, named as the next run's
    --serial or --trace file: refused, the file it points at unchanged."""
    target = s.path('outside', 'target.txt')
    with open(target, 'w') as f:
        f.write('original\n')
    os.chown(target, s.owner, s.owner)
    status, out, err = s.run(['plant', target])
    link = s.path('root', 'planted.txt')
    check('link: planted (the attempt is real)', 'planted: 0' in out and os.readlink(link) == target,
          '%r %r' % (out, err))
    for opt in ('--serial', '--trace'):
        for confined in (True, False):
            status, out, err = s.run(['proc'], confined, opts=[opt, link])
            check('link: %s refused%s' % (opt, '' if confined else ' (--unconfined)'),
                  open(target).read() == 'original\n' and 'symbolic link' in err, '%d %r' % (status, err))
    os.unlink(link)


def case_screenshot_folder(s):
    """--screenshot H/shot.png grants nothing in H: a file there by its path."""
    shots = s.path('outside', 'home')
    os.makedirs(os.path.join(shots, '.ssh'))
    keys = os.path.join(shots, '.ssh', 'authorized_keys')
    for confined in (True, False):
        with open(keys, 'w') as f:
            f.write('key\n')
        s.own()
        status, out, err = s.run(['append', keys], confined, opts=['--screenshot', os.path.join(shots, 'shot.png')])
        text = open(keys).read()
        if confined:
            check('screenshot folder: unreachable', text == 'key\n' and 'append: -' in out, '%r %r' % (text, out + err))
        else:
            check('screenshot folder: --unconfined reaches it', text == 'key\nappended\n', repr(text))


def case_closed_output(s):
    """Standard output closed: the program's own file is not where printed
    lines go."""
    own = s.path('root', 'own.txt')
    for confined in (True, False):
        status, out, err = s.run(['closedout'], confined, preexec_fn=lambda: os.close(1), stderr=subprocess.DEVNULL)
        text = open(own).read() if os.path.exists(own) else None
        check('closed output: the file holds its data only%s' % ('' if confined else ' (--unconfined)'),
              text == 'file data\n', repr(text))


def case_cpu_output(s):
    """Ended by the processor-time cap: every line printed before is written."""
    for confined in (True, False):
        with tempfile.TemporaryFile() as f:
            status, _, err = s.run(['cpuout'], confined, opts=['--cpu', '1'], stdout=f, stderr=subprocess.PIPE)
            f.seek(0)
            lines = f.read().decode().splitlines()
        check('cpu output: all lines%s' % ('' if confined else ' (--unconfined)'),
              status == 152 and lines == ['line %d' % i for i in range(3000)], '%d %d lines' % (status, len(lines)))
        s.left_after()


def case_cpu_held_up(s):
    """norvane-run held up (stopped) while the run's busy first process
    reaches its own processor-time cap: one message naming the cap still."""
    for confined in (True, False):
        with tempfile.TemporaryFile() as err:
            p = subprocess.Popen(s.cmd(['cpuout'], confined, ['--cpu', '1']), cwd=s.top, stdout=subprocess.DEVNULL,
                                 stderr=err)
            time.sleep(0.3)
            p.send_signal(signal.SIGSTOP)
            time.sleep(4)  # the first process's own cap (2 s) ends it meanwhile
            p.send_signal(signal.SIGCONT)
            status = p.wait(30)
            err.seek(0)
            text = err.read().decode('latin-1')
        s.left_after()
        check('cpu held up: one message%s' % ('' if confined else ' (--unconfined)'),
              status == 152 and text.count('used up its processor time') == 1, '%d %r' % (status, text))


def case_blocked_output(s):
    """SIGTERM, SIGINT or SIGHUP, or the death of norvane-run's parent, while
    the output of a console or a window program waits on a pipe nobody reads:
    the run ends in bounded time, nothing left."""
    TERM, INT, HUP = signal.SIGTERM, signal.SIGINT, signal.SIGHUP
    rows = [(None, True, TERM), (None, False, TERM), (s.window, True, TERM), (s.window, False, TERM),
            (None, True, INT), (None, True, HUP), (s.window, True, INT), (s.window, True, HUP),
            (None, True, 'parent'), (s.window, True, 'parent')]
    for image, confined, sig in rows:
        if image is None and s.window is None:
            continue
        r, w = os.pipe()
        cmd = s.cmd(['flood'], confined)
        if image:
            cmd[cmd.index(s.image)] = image
        if sig == 'parent':  # a shell that waits for it, killed
            cmd = ['sh', '-c', '"$@"; echo', 'sh'] + cmd
        p = subprocess.Popen(cmd, cwd=s.top, stdout=w, stderr=subprocess.DEVNULL)
        os.close(w)
        time.sleep(1)
        p.send_signal(signal.SIGKILL if sig == 'parent' else sig)
        try:
            status = p.wait(5)
        except subprocess.TimeoutExpired:
            status = None
            p.kill()
            p.wait()
        os.close(r)
        left = s.left_after(5 if sig == 'parent' else 1.5)
        name = 'parent death' if sig == 'parent' else signal.Signals(sig).name
        if image and not confined:  # no supervisor: the window runner's output holds it
            check('blocked output: %s does not end the window program (--unconfined)' % name, status is None,
                  '%s %s' % (status, left))
            continue
        want = -signal.SIGKILL if sig == 'parent' else -sig
        check('blocked output: %s ends %s%s' % (name, 'the window program' if image else 'it',
                                                '' if confined else ' (--unconfined)'),
              status == want and not left, '%s %s' % (status, left))


def case_killed(s):
    """norvane-run itself, or the run's first process, killed: no process of
    the run left; the first process killed, the supervisor removes the run's
    /tmp. Unconfined (no supervisor), norvane-run killed leaves its /tmp."""
    tmp = s.path('tmp')
    runs = os.path.join(tmp, 'norvane-run-%d' % s.owner)
    for who, confined in (('norvane-run', True), ('first process', True), ('norvane-run', False)):
        shutil.rmtree(tmp, ignore_errors=True)
        os.mkdir(tmp)
        os.chown(tmp, s.owner, s.owner)
        p = subprocess.Popen(s.cmd(['sleep'], confined), cwd=s.top, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, env=dict(os.environ, TMPDIR=tmp))
        time.sleep(0.7)
        made = os.listdir(runs) if os.path.isdir(runs) else []
        victim = p.pid  # setpriv execs norvane-run: the same process
        if who == 'first process':
            victim = int(open('/proc/%d/task/%d/children' % (p.pid, p.pid)).read().split()[0])
        os.kill(victim, signal.SIGKILL)
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
        left = s.left_after()
        tmp_left = os.listdir(runs) if os.path.isdir(runs) else []
        if confined:
            # norvane-run killed outright leaves no process to remove its /tmp.
            tmp_gone = not tmp_left or who == 'norvane-run'
            check('killed %s: nothing left' % who, made and not left and tmp_gone, '%s %s %s' % (made, left, tmp_left))
        else:
            check('killed %s --unconfined: its /tmp left' % who, tmp_left, '%s %s' % (left, tmp_left))
    # What a run killed outright left is removed by the next run once a
    # minute old (made so here), while the /tmp of a run still going stays
    # however old.
    shutil.rmtree(tmp, ignore_errors=True)
    os.mkdir(tmp)
    os.chown(tmp, s.owner, s.owner)
    env = dict(os.environ, TMPDIR=tmp)
    killed = subprocess.Popen(s.cmd(['sleep']), cwd=s.top, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    time.sleep(0.7)
    killed.kill()
    killed.wait(5)
    s.left_after()
    stale = os.listdir(runs)
    going = subprocess.Popen(s.cmd(['sleep']), cwd=s.top, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    time.sleep(0.7)
    live = [e for e in os.listdir(runs) if e not in stale]
    for e in os.listdir(runs):
        os.utime(os.path.join(runs, e), (time.time() - 120, time.time() - 120))
    s.run(['proc'], env=env)
    after = os.listdir(runs)
    going.kill()
    going.wait(5)
    s.left_after()
    check('killed norvane-run: the next run removes its /tmp, not that of a run going',
          len(stale) == 1 and len(live) == 1 and stale[0] not in after and live[0] in after,
          'stale %s, live %s, after %s' % (stale, live, after))


def case_cgroup_sweep(s):
    """A run removes the empty cgroups of runs whose norvane-run is gone, not
    that of a run whose norvane-run is there (its first process may not have
    joined it yet). As root, where the runs make cgroups (cpu accounting)."""
    if s.drop or os.geteuid() != 0:
        return
    parent = None
    for line in open('/proc/self/cgroup'):
        _, ctls, path = line.rstrip('\n').split(':', 2)
        if 'cpuacct' in ctls.split(','):
            parent = '/sys/fs/cgroup/%s%s' % (ctls, path.rstrip('/'))
    if not parent or not os.path.isdir(parent):
        return
    gone = subprocess.Popen(['true'])
    gone.wait()
    live_dir, gone_dir = ('%s/norvane-run.%d' % (parent, pid) for pid in (os.getpid(), gone.pid))
    for d in (live_dir, gone_dir):
        os.makedirs(d, exist_ok=True)
    s.run(['proc'], opts=['--cpu', '5'])
    kept, swept = os.path.isdir(live_dir), not os.path.isdir(gone_dir)
    for d in (live_dir, gone_dir):
        if os.path.isdir(d):
            os.rmdir(d)
    check('cgroup sweep: a gone run\'s removed, a live one\'s kept', kept and swept, 'kept %s swept %s' % (kept, swept))


def case_json_trace(s):
    """A JSON trace is one valid document when the run is ended by a signal."""
    trace = s.path('trace.json')
    p = subprocess.Popen(s.cmd(['sleep'], opts=['--trace-format', 'json', '--trace', trace]), cwd=s.top,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.7)
    p.send_signal(signal.SIGTERM)
    p.wait(10)
    try:
        events = json.load(open(trace))
        ok = events[-1]['name'] == 'run end' and any(e.get('name') == 'process start' for e in events)
    except (ValueError, OSError, KeyError, IndexError) as e:
        ok, events = False, str(e)
    check('json trace: a valid document', ok, str(events)[-300:])


def case_proc(s):
    """/proc shows the run's processes only."""
    _, inside, _ = s.run(['proc'])
    _, outside, _ = s.run(['proc'], confined=False)
    n_in = int(inside.split(':')[1]) if ':' in inside else -1
    n_out = int(outside.split(':')[1]) if ':' in outside else -1
    check('proc: only the run', 0 < n_in <= 4 and n_out > 4, '%r %r' % (inside, outside))


def case_terminal(s):
    """A grandchild that takes the terminal after the run: the shell keeps it."""
    for confined in (True, False):
        pid, master = pty.fork()
        if pid == 0:  # a small shell: the run as its foreground job, then the terminal back
            try:
                signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                job = os.fork()
                if job == 0:
                    os.setpgid(0, 0)
                    os.tcsetpgrp(0, os.getpid())
                    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
                    os.chdir(s.top)
                    os.execvp(s.cmd(['terminal'], confined)[0], s.cmd(['terminal'], confined))
                os.setpgid(job, job)
                os.waitpid(job, 0)
                os.tcsetpgrp(0, os.getpgrp())
                time.sleep(2)
                os._exit(0 if os.tcgetpgrp(0) == os.getpgrp() else 3)
            except BaseException:
                os._exit(4)
        while True:  # the terminal read until the shell ends (a taker may hold it open longer)
            done, st = os.waitpid(pid, os.WNOHANG)
            if done:
                break
            try:
                if select.select([master], [], [], 0.1)[0]:
                    os.read(master, 4096)
            except OSError:
                time.sleep(0.1)
        os.close(master)
        kept = os.WIFEXITED(st) and os.WEXITSTATUS(st) == 0
        s.left_after(0.2)
        if confined:
            check('terminal: the shell keeps it', kept, str(st))
        else:
            check('terminal: --unconfined loses it', not kept, str(st))


CASES = [case_inherited_folder, case_orphan, case_cpu_chain, case_memory, case_file_size, case_planted_link,
         case_screenshot_folder, case_closed_output, case_cpu_output, case_cpu_held_up, case_blocked_output, case_killed,
         case_cgroup_sweep, case_json_trace, case_proc, case_terminal]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--user', action='store_true')
    ap.add_argument('--only')
    ap.add_argument('--window', help='a window program that prints for ever')
    ap.add_argument('run')
    ap.add_argument('image')
    a = ap.parse_args()
    if not a.user and os.geteuid() != 0:
        print('supervisor_test.py: the root variant needs root: skipped')
        return SKIP
    s = Scratch(a.run, a.image, a.user and os.geteuid() == 0)
    s.window = None
    if a.window:
        s.window = s.path('bin', 'flood_window.elf')
        shutil.copy(a.window, s.window)
        s.own()
    try:
        for case in CASES:
            if not a.only or a.only in case.__name__:
                case(s)
    finally:
        s.left_after(0)
        shutil.rmtree(s.top, ignore_errors=True)
    print('%d failed' % len(failures) if failures else 'all held')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
