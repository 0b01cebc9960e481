"""Processes a run left behind: found by a tag the test puts on every command
line it starts (the program's last argument), so that only its own runs'
processes are seen. Used by lifetime_test.py and supervisor_test.py."""
import os, signal, time


def tagged(tag):
    """Processes running now with tag in their command line (not this one)."""
    found = []
    for pid in os.listdir('/proc'):
        if not pid.isdigit() or int(pid) == os.getpid():
            continue
        try:
            with open('/proc/%s/cmdline' % pid, 'rb') as f:
                if tag.encode() in f.read():
                    found.append(int(pid))
        except OSError:
            pass
    return found


def left_after(tag, wait):
    """The tagged processes still there after up to `wait` seconds (processes
    being ended get that moment); each is killed."""
    end = time.time() + wait
    while tagged(tag) and time.time() < end:
        time.sleep(0.05)
    left = tagged(tag)
    for pid in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    return left
