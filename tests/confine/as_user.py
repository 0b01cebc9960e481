#!/usr/bin/env python3
"""Runs a command as root or as an unprivileged user.

as_user.py root|user -- command...
root: as root (status 77, skipped, for another user). user: as root, through
setpriv as the user 65534 without groups; as another user, as that user.
As root, the files the command names are copied first into a folder the user
can read, so the test works wherever the build folder lies (a home folder of
mode 700 included); norvane-run's window runner goes with it.
"""
import os, shutil, subprocess, sys, tempfile

SKIP = 77

if __name__ == '__main__':
    who, cmd = sys.argv[1], sys.argv[3:]
    if who == 'root' and os.geteuid() != 0:
        print('as_user.py: needs root: skipped')
        sys.exit(SKIP)
    if who != 'user' or os.geteuid() != 0:
        os.execvp(cmd[0], cmd)
    top = tempfile.mkdtemp(prefix='nrv-as-user-')
    try:
        os.chmod(top, 0o755)
        moved = []
        for i, arg in enumerate(cmd):
            if os.path.isfile(arg) and os.path.isabs(arg):
                copy = os.path.join(top, '%d-%s' % (i, os.path.basename(arg)))
                shutil.copy(arg, copy)
                os.chmod(copy, 0o755)
                moved.append(copy)
                # norvane-run hands window programs to norvane-run-window next to it.
                window = os.path.join(os.path.dirname(arg), 'norvane-run-window')
                if os.path.basename(arg) == 'norvane-run' and os.path.isfile(window):
                    shutil.copy(window, os.path.join(top, 'norvane-run-window'))
            else:
                moved.append(arg)
        r = subprocess.run(['setpriv', '--reuid=65534', '--regid=65534', '--clear-groups'] + moved, cwd=top)
        sys.exit(r.returncode)
    finally:
        shutil.rmtree(top, ignore_errors=True)
