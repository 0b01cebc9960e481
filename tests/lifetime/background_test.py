#!/usr/bin/env python3
"""A run started in the background of an interactive shell (bash on a
pseudo-terminal) that changes the terminal's settings: it stops as any job
does, uses no processor time while stopped (the first process of the run's
PID namespace, which the kernel's SIGTTOU cannot stop, waits), stops again
after `bg`, and goes on after `fg`. With SIGTTOU ignored, and in the
foreground, the change is made at once. A console image (the change made by
a forked process) and a window image (made by the run's first process).

background_test.py NORVANE_RUN CONSOLE_IMAGE WINDOW_IMAGE
As root, each row runs as root and as the user 65534.
"""
import os, pty, re, select, shlex, shutil, sys, tempfile, time

from leftovers import left_after, tagged

RUN, CONSOLE, WINDOW = sys.argv[1:4]
TAG = 'background-%d' % os.getpid()
failures = []


def check(name, ok, detail=''):
    if not ok:
        failures.append(name)
        print('FAIL %s %s' % (name, detail))


class Shell:
    """bash -i on a new pseudo-terminal, with job control."""

    def __init__(self, prefix):
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            env = dict(os.environ, PS1='$ ', TERM='dumb', HOME='/')
            os.execvpe(prefix[0] if prefix else 'bash', prefix + ['bash', '--norc', '--noprofile', '-i'], env)
        self.read(0.5)

    def read(self, secs, until=None):
        """What the terminal shows for secs, or until the pattern shows."""
        out, end = b'', time.time() + secs
        while time.time() < end and not (until and re.search(until, out)):
            if select.select([self.master], [], [], 0.05)[0]:
                try:
                    out += os.read(self.master, 4096)
                except OSError:
                    break
        return out

    def say(self, line, secs=1.0, until=None):
        os.write(self.master, line.encode() + b'\n')
        return self.read(secs, until)

    def close(self):
        self.say('exit', 0.3)
        os.close(self.master)
        os.waitpid(self.pid, 0)


def cpu_ticks():
    """Processor time (clock ticks) of this test's runs' processes now."""
    total = 0
    for pid in tagged(TAG):
        try:
            with open('/proc/%d/stat' % pid) as f:
                fields = f.read().rsplit(')', 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total


def rows(prefix, who, tmp):
    runner = os.path.join(tmp, 'norvane-run')
    for kind, image, args in (('console', CONSOLE, ['i']), ('window', WINDOW, [])):
        cmd = ' '.join(shlex.quote(a) for a in [runner, image, *args, TAG])
        name = '%s, %s' % (kind, who)
        sh = Shell(prefix)
        try:
            # In the background: stopped, idle, stopped again after bg, done after fg.
            sh.say(cmd + ' &', 1.5)
            jobs = sh.say('jobs', 0.5)
            check(name + ': stopped in the background', b'Stopped' in jobs, repr(jobs))
            before = cpu_ticks()
            time.sleep(1)
            used = cpu_ticks() - before
            check(name + ': no processor time while stopped', used <= 2, '%d ticks in 1 s' % used)
            sh.say('bg', 1.0)
            jobs = sh.say('jobs', 0.5)
            check(name + ': stopped again after bg', b'Stopped' in jobs, repr(jobs))
            out = sh.say('fg', 10, until=rb'changed[^$]*\$ ')
            check(name + ': goes on after fg', b'changed' in out, repr(out))
            status = sh.say('echo status-$?', 1, until=rb'status-\d')
            check(name + ': status 0', b'status-0' in status, repr(status))
            check(name + ': nothing left', not left_after(TAG, 3))
            # SIGTTOU ignored: the change is made from the background at once.
            out = sh.say("(trap '' TTOU; %s) & wait $!; echo status-$?" % cmd, 10, until=rb'status-\d')
            check(name + ': made at once with SIGTTOU ignored', b'changed' in out and b'status-0' in out, repr(out))
            # In the foreground.
            out = sh.say(cmd + '; echo status-$?', 10, until=rb'status-\d')
            check(name + ': made in the foreground', b'changed' in out and b'status-0' in out, repr(out))
        finally:
            sh.close()
            left_after(TAG, 3)


def main():
    if not shutil.which('bash'):
        print('background_test.py: no bash: skipped')
        return 77
    tmp = tempfile.mkdtemp(prefix='nrv-background-')
    try:
        os.chmod(tmp, 0o755)
        for name in ('norvane-run', 'norvane-run-window'):  # where the user can run them
            shutil.copy(os.path.join(os.path.dirname(RUN), name), tmp)
        global CONSOLE, WINDOW
        CONSOLE = shutil.copy(CONSOLE, tmp)
        WINDOW = shutil.copy(WINDOW, tmp)
        os.chdir(tmp)
        rows([], 'as this user', tmp)
        if os.geteuid() == 0:
            rows(['setpriv', '--reuid=65534', '--regid=65534', '--clear-groups'], 'as the user 65534', tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print('FAILED: ' + ', '.join(failures) if failures else 'ok')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
