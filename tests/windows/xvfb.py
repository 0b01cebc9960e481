#!/usr/bin/env python3
"""Shows a window program on a private Xvfb display: the window must appear
with its title and size while the program runs, and go away when the
scripted close ends the program.

xvfb.py TITLE WIDTH HEIGHT -- norvane-run [options] image
"""
import os, subprocess, sys, tempfile, time


def main():
    title, width, height = sys.argv[1], sys.argv[2], sys.argv[3]
    cmd = sys.argv[sys.argv.index('--') + 1:]
    r, w = os.pipe()
    xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(w), '-screen', '0', '800x600x24', '-nolisten', 'tcp'],
                            pass_fds=[w], stderr=subprocess.DEVNULL)
    os.close(w)
    number = os.read(r, 64).decode().strip()  # r stays open: Xvfb ends when it is closed
    env = dict(os.environ, DISPLAY=':' + number)
    bad = []
    with tempfile.NamedTemporaryFile('w', suffix='.txt', delete=False) as ev:
        ev.write('wait 3000\nclose\n')
    try:
        prog = subprocess.Popen(cmd[:1] + ['--events', ev.name] + cmd[1:], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        info = ''
        deadline = time.time() + 20
        while time.time() < deadline and prog.poll() is None:
            q = subprocess.run(['xwininfo', '-name', title], env=env, capture_output=True, text=True)
            if q.returncode == 0:
                info = q.stdout
                break
            time.sleep(0.1)
        if not info:
            bad.append(f'no window named {title!r} appeared')
        for field, want in (('Width', width), ('Height', height), ('Map State', 'IsViewable')):
            if info and f'{field}: {want}' not in info:
                bad.append(f'window {field} is not {want}:\n{info}')
        out, err = prog.communicate(timeout=60)
        if prog.returncode != 0:
            bad.append(f'exit {prog.returncode}\n{out}{err}')
        if subprocess.run(['xwininfo', '-name', title], env=env, capture_output=True).returncode == 0:
            bad.append('the window is still there after the program ended')
    finally:
        os.unlink(ev.name)
        xvfb.terminate()
        xvfb.wait()
        os.close(r)
    print('\n'.join('FAIL ' + b for b in bad) or 'ok')
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
