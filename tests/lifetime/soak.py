#!/usr/bin/env python3
"""The soak of norvane-run: runs of tests/lifetime/soak.c for minutes, one
after another, chosen by a seeded generator (the seed is printed: --seed
replays a soak run for run):

  normal   processes started and ended (napi_Fork, napi_RunArgs, napi_Execve
           chains), files written and read back, numbered lines, under loose
           caps: status 0, every line once
  killed   the same, ended at a random moment by SIGTERM, SIGINT, SIGHUP or
           SIGKILL of norvane-run, or by SIGTERM, SIGINT, SIGKILL or SIGSTOP
           of one of the run's processes: no line twice, none torn, each
           process's lines a gap-free start of what it printed
  cap      one cap pushed (--mem, --cpu, --procs, --fsize, --files): the
           cap's message once where it ends the run, lines as above
  hostile  a raw double fork that ignores every signal in its own session, a
           stopped process, a process in its own session, a program that
           ignores every signal, output into a pipe nobody reads

After every run: no process of the run left (by the soak's marker in the
command line or the environment), the run's cgroups and its /tmp gone. At
the end, after one more run (which sweeps what a killed norvane-run left):
nothing of any run left, no new file in /dev/shm.

Not part of the test suite (it runs for minutes); docs/bench.md says how to
run it and what it found.

soak.py [--minutes M | --runs N] [--seed S] [--user] NORVANE_RUN SOAK_IMAGE
--user: as root, the runs are made as the unprivileged user 65534.
"""
import argparse, collections, os, random, re, shutil, signal, subprocess, sys, tempfile, time

NOBODY = 65534
ENDING = {signal.SIGTERM: 'TERM', signal.SIGINT: 'INT', signal.SIGHUP: 'HUP', signal.SIGKILL: 'KILL',
          signal.SIGSTOP: 'STOP'}
LINE = re.compile(r'^([r0-9.x]+|stopped|ignoring) (\d+)$')


class Soak:
    def __init__(self, a):
        self.a = a
        self.seed = a.seed if a.seed is not None else random.SystemRandom().randrange(1 << 32)
        self.rng = random.Random(self.seed)
        self.as_user = a.user and os.geteuid() == 0
        self.uid = NOBODY if self.as_user else os.geteuid()
        self.top = tempfile.mkdtemp(prefix='nrv-soak-')
        os.chmod(self.top, 0o755)
        self.mark = 'soak-mark-%d-%d' % (os.getpid(), self.seed)
        self.run_bin = os.path.join(self.top, 'norvane-run')
        shutil.copy(a.run, self.run_bin)
        self.tmp = os.path.join(self.top, 'tmp')
        os.mkdir(self.tmp)
        self.own(self.top)
        self.failures = []
        self.kinds = collections.Counter()
        self.statuses = collections.Counter()
        self.lines = 0
        self.landed = 0  # signals sent while the run was going
        self.later = []  # runs whose norvane-run was killed outright: swept by a later run
        self.shm = set(os.listdir('/dev/shm')) if os.path.isdir('/dev/shm') else set()
        self.cgroup_parents = cgroup_parents()

    def own(self, path):
        if not self.as_user:
            return
        for base, dirs, files in os.walk(path):
            for n in dirs + files:
                os.lchown(os.path.join(base, n), NOBODY, NOBODY)
        os.chown(path, NOBODY, NOBODY)

    def fail(self, run, what):
        self.failures.append('run %d (%s): %s' % (run['n'], run['what'], what))
        print('FAIL run %d (%s): %s\n  %s' % (run['n'], run['what'], what, ' '.join(run['cmd'])), flush=True)

    # --- one run --------------------------------------------------------------------------

    def plan(self, n):
        """What run n does: its kind, arguments, options and ending."""
        r = self.rng
        kind = r.choices(['normal', 'killed', 'cap', 'hostile'], [35, 30, 20, 15])[0]
        run = {'n': n, 'kind': kind, 'opts': [], 'kill': None, 'pipe': False}
        if kind in ('normal', 'killed'):
            run['args'] = ['work', str(r.randrange(1 << 31)), str(r.randint(1, 3)), 'r']
            loose = [['--procs', '96'], ['--mem', '2G'], ['--files', '256'], ['--fsize', '256M'], ['--cpu', '120']]
            for o in r.sample(loose, r.randint(0, len(loose))):
                run['opts'] += o
        if kind == 'killed':
            if r.random() < 0.7:
                run['kill'] = ('norvane-run', r.choice([signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGKILL]))
            else:
                run['kill'] = ('process', r.choice([signal.SIGTERM, signal.SIGINT, signal.SIGKILL, signal.SIGSTOP]))
            run['delay'] = r.uniform(0.01, 0.5)
        if kind == 'cap':
            cap = r.choice(['mem', 'cpu', 'procs', 'fsize', 'files'])
            run['args'] = ['cap', cap, 'r']
            run['opts'] = {'mem': ['--mem', '96M'], 'cpu': ['--cpu', '1'], 'procs': ['--procs', '12'],
                           'fsize': ['--fsize', '8M'], 'files': ['--files', '24']}[cap]
        if kind == 'hostile':
            how = r.choice(['orphan', 'stopped', 'setsid', 'ignore', 'flood'])
            run['args'] = ['hostile', how, 'r']
            if how in ('ignore', 'flood'):  # they end only by a signal
                run['kill'] = ('norvane-run', r.choice([signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGKILL]))
                run['delay'] = r.uniform(0.05, 1.0)
                run['pipe'] = how == 'flood' and r.random() < 0.5
        run['what'] = ' '.join(run['args'][:2]) + ('' if not run['kill'] else ', %s of %s after %.2fs' % (
            ENDING[run['kill'][1]], run['kill'][0], run['delay']))
        return run

    def prepare(self, name, opts, args):
        """A root folder with the image; the command that runs it there."""
        root = os.path.join(self.top, name)
        os.mkdir(root)
        image = os.path.join(root, 'soak.elf')
        shutil.copy(self.a.image, image)
        self.own(root)
        drop = ['setpriv', '--reuid=%d' % NOBODY, '--regid=%d' % NOBODY, '--clear-groups'] if self.as_user else []
        return root, drop + [self.run_bin, '--root', root, *opts, image, *args, self.mark]

    def start(self, run):
        run['root'], run['cmd'] = self.prepare('root-%d' % run['n'], run['opts'], run['args'])
        run['out'] = tempfile.TemporaryFile()
        run['err'] = tempfile.TemporaryFile()
        env = dict(os.environ, TMPDIR=self.tmp, SOAK_MARK=self.mark)
        if run['pipe']:
            r, w = os.pipe()
            run['unread'] = r
            out = w
        else:
            out = run['out']
        p = subprocess.Popen(run['cmd'], cwd=self.top, stdout=out, stderr=run['err'], env=env,
                             stdin=subprocess.DEVNULL)
        if run['pipe']:
            os.close(w)
        return p

    def end(self, run, p):
        """Waits for the run's end, with its signal at its moment; the status."""
        t0 = time.monotonic()
        if run['kill']:
            who, sig = run['kill']
            try:
                p.wait(run['delay'])
            except subprocess.TimeoutExpired:
                if who == 'norvane-run':
                    p.send_signal(sig)
                    self.landed += 1
                else:
                    procs = [q for q in self.processes() if q != p.pid]
                    if procs:
                        try:
                            os.kill(self.rng.choice(procs), sig)
                            self.landed += 1
                        except OSError:  # ended meanwhile
                            pass
        try:
            return p.wait(30), time.monotonic() - t0
        except subprocess.TimeoutExpired:
            pass
        # A stopped process may hold the run: SIGTERM ends it, in bounded time.
        p.send_signal(signal.SIGTERM)
        try:
            status = p.wait(10)
            run['ended by'] = 'SIGTERM after 30 s'
            return status, time.monotonic() - t0
        except subprocess.TimeoutExpired:
            self.fail(run, 'still running 10 s after SIGTERM')
            p.kill()
            return p.wait(), time.monotonic() - t0

    def processes(self):
        """Processes with the soak's marker in their command line or environment."""
        found = []
        for pid in os.listdir('/proc'):
            if not pid.isdigit() or int(pid) == os.getpid():
                continue
            for f in ('cmdline', 'environ'):
                try:
                    with open('/proc/%s/%s' % (pid, f), 'rb') as h:
                        if self.mark.encode() in h.read():
                            found.append(int(pid))
                            break
                except OSError:
                    pass
        return found

    def left_of(self, pid):
        """What a run with supervisor pid left: its cgroups and its /tmp."""
        left = [d for d in (os.path.join(c, 'norvane-run.%d' % pid) for c in self.cgroup_parents) if os.path.isdir(d)]
        runs = os.path.join(self.tmp, 'norvane-run-%d' % self.uid)
        if os.path.isdir(runs):
            left += [os.path.join(runs, e) for e in os.listdir(runs) if e.startswith('run.%d.' % pid)]
        return left

    def check_output(self, run, status, err):
        """The lines against the counts each process wrote when its work was done."""
        run['out'].seek(0)
        text = run['out'].read().decode('latin-1')
        whole = run['kill'] is None and run['kind'] != 'cap' or status == 0 and not run['kill']
        got = collections.defaultdict(list)
        lines = text.split('\n')
        if lines[-1] != '':
            if whole:
                self.fail(run, 'output ends within a line: %r' % lines[-1][-80:])
            lines = lines[:-1]
        else:
            lines = lines[:-1]
        for l in lines:
            m = LINE.match(l)
            if not m:
                self.fail(run, 'a line not printed as such: %r' % l[:120])
                return
            got[m.group(1)].append(int(m.group(2)))
        self.lines += len(lines)
        counts = {}
        for name in os.listdir(run['root']):
            if name.startswith('d-'):
                with open(os.path.join(run['root'], name)) as f:
                    c = f.read()
                if c and not re.fullmatch(r'\d+\n', c):
                    self.fail(run, '%s holds %r: a file write neither whole nor as it was' % (name, c[:40]))
                elif c:
                    counts[name[2:]] = int(c)
        for tag, ns in got.items():
            if ns != list(range(len(ns))):
                bad = next(i for i, k in enumerate(ns) if k != i)
                self.fail(run, '%s: line %d is %d (twice, lost or out of order)' % (tag, bad, ns[bad]))
        if not whole:
            return
        for tag, c in counts.items():
            if len(got.get(tag, [])) != c:
                self.fail(run, '%s printed %d lines, %d arrived' % (tag, c, len(got.get(tag, []))))
        for tag in got:
            if tag not in counts:
                self.fail(run, '%s printed lines but never finished its work' % tag)

    def one(self, n):
        run = self.plan(n)
        self.kinds[run['kind']] += 1
        p = self.start(run)
        status, took = self.end(run, p)
        if run['pipe']:
            os.close(run['unread'])
        self.statuses[status] += 1
        run['err'].seek(0)
        err = run['err'].read().decode('latin-1')
        if self.a.verbose:
            print('run %d: %s: status %d in %.2fs' % (n, run['what'], status, took), flush=True)
        # Nothing of the run left, a moment after its end.
        deadline = time.monotonic() + 3
        while self.processes() and time.monotonic() < deadline:
            time.sleep(0.05)
        left = self.processes()
        if left:
            self.fail(run, 'processes left: %s' % ' '.join(proc_line(q) for q in left))
            for q in left:
                try:
                    os.kill(q, signal.SIGKILL)
                except OSError:
                    pass
        supervisor_killed = run['kill'] == ('norvane-run', signal.SIGKILL)
        if supervisor_killed:
            self.later.append((run, p.pid))
        else:
            for path in self.left_of(p.pid):
                self.fail(run, 'left behind: %s' % path)
        # What the status says.
        if run['kind'] == 'normal' and (status != 0 or err):
            self.fail(run, 'status %d, standard error %r' % (status, err[-400:]))
        if run['kind'] == 'cap':
            cap = run['args'][1]
            want = {'mem': (0, 137), 'cpu': (152,), 'procs': (0,), 'fsize': (0,), 'files': (0,)}[cap]
            if status not in want:
                self.fail(run, 'status %d, standard error %r' % (status, err[-400:]))
            if status in (137, 152) and err.count('run ended') != 1:
                self.fail(run, 'status %d without one message naming the cap: %r' % (status, err[-400:]))
        if run['kind'] == 'hostile' and not run['kill'] and status != 0:
            self.fail(run, 'status %d, standard error %r' % (status, err[-400:]))
        if not run['pipe']:
            self.check_output(run, status, err)
        run['out'].close()
        run['err'].close()
        shutil.rmtree(run['root'], ignore_errors=True)

    def main(self):
        print('soak: seed %d (soak.py --seed %d%s replays it), %s, as %s' % (
            self.seed, self.seed, ' --user' if self.a.user else '',
            '%d runs' % self.a.runs if self.a.runs else '%.1f minutes' % self.a.minutes,
            'user %d' % self.uid), flush=True)
        t0 = time.monotonic()
        n = 0
        try:
            while (n < self.a.runs) if self.a.runs else (time.monotonic() - t0 < self.a.minutes * 60):
                self.one(n)
                n += 1
            # One more plain run: it sweeps what a killed norvane-run left
            # (folders a minute old: made so).
            runs = os.path.join(self.tmp, 'norvane-run-%d' % self.uid)
            for e in os.listdir(runs) if os.path.isdir(runs) else []:
                os.utime(os.path.join(runs, e), (time.time() - 120, time.time() - 120))
            _, cmd = self.prepare('sweep', ['--mem', '1G', '--cpu', '10'], ['hostile', 'setsid', 'r'])
            subprocess.run(cmd, cwd=self.top, capture_output=True, env=dict(os.environ, TMPDIR=self.tmp), timeout=60)
            for run, pid in self.later:
                for path in self.left_of(pid):
                    self.fail(run, 'left behind after the next run: %s' % path)
            if os.path.isdir('/dev/shm'):
                for name in sorted(set(os.listdir('/dev/shm')) - self.shm):
                    self.failures.append('/dev/shm/%s left' % name)
                    print('FAIL /dev/shm/%s left' % name)
        finally:
            for q in self.processes():
                try:
                    os.kill(q, signal.SIGKILL)
                except OSError:
                    pass
            shutil.rmtree(self.top, ignore_errors=True)
        took = time.monotonic() - t0
        print('soak: %d runs in %.0f s (%s; %d signals landed mid-run), %d lines checked; statuses %s; seed %d' % (
            n, took, ', '.join('%s %d' % kv for kv in sorted(self.kinds.items())), self.landed, self.lines,
            ' '.join('%d×%d' % (c, s) for s, c in sorted(self.statuses.items())), self.seed))
        print('soak: %d failed' % len(self.failures) if self.failures else
              'soak: every run checked: no process, cgroup or /tmp of a run left, every line once')
        return 1 if self.failures else 0


def cgroup_parents():
    """The folders the runs' cgroups are made in: this process's own groups."""
    out = []
    with open('/proc/self/cgroup') as f:
        for line in f:
            _, ctls, path = line.rstrip('\n').split(':', 2)
            path = path.rstrip('/')
            if ctls:
                base = '/sys/fs/cgroup/' + ctls
                if os.path.isdir(base):
                    out.append(base + path)
            else:
                for base in ('/sys/fs/cgroup', '/sys/fs/cgroup/unified'):
                    if os.path.exists(base + '/cgroup.subtree_control'):
                        out.append(base + path)
                        break
    return out


def proc_line(pid):
    try:
        with open('/proc/%d/cmdline' % pid, 'rb') as f:
            return '%d:%s' % (pid, f.read().replace(b'\0', b' ')[-120:].decode('latin-1'))
    except OSError:
        return str(pid)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--minutes', type=float, default=3)
    ap.add_argument('--runs', type=int, help='this many runs, whatever the time')
    ap.add_argument('--seed', type=int)
    ap.add_argument('--user', action='store_true')
    ap.add_argument('-v', '--verbose', action='store_true', help='a line per run')
    ap.add_argument('run')
    ap.add_argument('image')
    a = ap.parse_args()
    return Soak(a).main()


if __name__ == '__main__':
    sys.exit(main())
