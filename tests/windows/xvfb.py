#!/usr/bin/env python3
"""Shows a window program on a private Xvfb display: the window must appear
with its title and size while the program runs, and go away when the program
ends. Without --click the program is ended by a scripted close; with it,
norvane-run gets real X input: left clicks at the given points, then the
window manager's close request, and the program's output must hold each
--out-has text.

xvfb.py TITLE WIDTH HEIGHT [--click X,Y]... [--out-has TEXT]... -- norvane-run [options] image
"""
import ctypes, os, subprocess, sys, tempfile, time


class ButtonEvent(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('root', ctypes.c_ulong),
                ('subwindow', ctypes.c_ulong), ('time', ctypes.c_ulong), ('x', ctypes.c_int), ('y', ctypes.c_int),
                ('x_root', ctypes.c_int), ('y_root', ctypes.c_int), ('state', ctypes.c_uint),
                ('button', ctypes.c_uint), ('same_screen', ctypes.c_int)]


class ClientEvent(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),
                ('format', ctypes.c_int), ('data', ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [('button', ButtonEvent), ('client', ClientEvent), ('pad', ctypes.c_long * 24)]


def send_input(display, window, clicks):
    """Left clicks at each point, then WM_DELETE_WINDOW, as events sent to the window."""
    x = ctypes.CDLL('libX11.so.6')
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    d = x.XOpenDisplay(display.encode())
    for px, py in clicks:
        for kind, mask in ((4, 1 << 2), (5, 1 << 3)):  # ButtonPress, ButtonRelease
            e = Event()
            e.button = ButtonEvent(type=kind, display=d, window=window, x=px, y=py, button=1, same_screen=1)
            x.XSendEvent(d, window, 0, mask, ctypes.byref(e))
        x.XFlush(d)
        time.sleep(0.3)
    e = Event()
    e.client = ClientEvent(type=33, display=d, window=window, format=32,  # ClientMessage
                           message_type=x.XInternAtom(d, b'WM_PROTOCOLS', 0))
    e.client.data[0] = x.XInternAtom(d, b'WM_DELETE_WINDOW', 0)
    x.XSendEvent(d, window, 0, 0, ctypes.byref(e))
    x.XFlush(d)
    x.XCloseDisplay(d)


def main():
    title, width, height = sys.argv[1], sys.argv[2], sys.argv[3]
    opts, cmd = sys.argv[4:sys.argv.index('--')], sys.argv[sys.argv.index('--') + 1:]
    clicks = [tuple(map(int, opts[i + 1].split(','))) for i in range(len(opts)) if opts[i] == '--click']
    out_has = [opts[i + 1] for i in range(len(opts)) if opts[i] == '--out-has']
    r, w = os.pipe()
    xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(w), '-screen', '0', '800x600x24', '-nolisten', 'tcp'],
                            pass_fds=[w], stderr=subprocess.DEVNULL)
    os.close(w)
    number = os.read(r, 64).decode().strip()  # r stays open: Xvfb ends when it is closed
    env = dict(os.environ, DISPLAY=':' + number)
    bad = []
    with tempfile.NamedTemporaryFile('w', suffix='.txt', delete=False) as ev:
        ev.write('' if clicks else 'wait 3000\nclose\n')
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
        if info and clicks:
            time.sleep(0.5)  # the program registers its processor just after creating the window
            send_input(':' + number, int(info.split('Window id: ')[1].split()[0], 16), clicks)
        out, err = prog.communicate(timeout=60)
        bad += [f'output lacks {t!r}:\n{out}' for t in out_has if t not in out]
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
