#!/usr/bin/env python3
"""Runs a command as root or as an unprivileged user.

as_user.py root|user -- command...
root: as root (status 77, skipped, for another user). user: as root, through
setpriv as the user 65534 without groups; as another user, as that user.
"""
import os, sys

SKIP = 77

if __name__ == '__main__':
    who, cmd = sys.argv[1], sys.argv[3:]
    if who == 'root' and os.geteuid() != 0:
        print('as_user.py: needs root: skipped')
        sys.exit(SKIP)
    if who == 'user' and os.geteuid() == 0:
        cmd = ['setpriv', '--reuid=65534', '--regid=65534', '--clear-groups'] + cmd
    os.execvp(cmd[0], cmd)
