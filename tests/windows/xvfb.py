#!/usr/bin/env python3
"""Shows a window program live (norvane-run --display) on a private Xvfb
display: the window must appear with its title and size, get the input
given, and go away when the program ends.

xvfb.py TITLE WIDTH HEIGHT [--ready X,Y,R,G,B] [--match-screen] [--do ACTION]...
        [--lines L1|L2|...] -- norvane-run [options] image

--ready ...     before any input, wait until the window shows colour R,G,B at
                (X, Y): the program has drawn (its output may be buffered)
--match-screen  a script line "screenshot shown.png" is played first; once it
                is written, what the X window shows must equal it exactly
--do ACTION     real input, in order: "click X Y", "rclick X Y" (xdotool, at
                window coordinates), "key NAME" (xdotool key), "close" (the
                window manager's close request, WM_DELETE_WINDOW); and
                "wait MS" (a pause), "save FILE.png" (what the X window shows,
                as PNG)
--lines         these output lines must appear in this order (others may come
                between: pointer motion gives "move" lines)
"""
import argparse, ctypes, os, struct, subprocess, sys, tempfile, threading, time, zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screenshot import read_png

X = ctypes.CDLL('libX11.so.6')
X.XOpenDisplay.restype = ctypes.c_void_p
X.XOpenDisplay.argtypes = [ctypes.c_char_p]
X.XInternAtom.restype = ctypes.c_ulong
X.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
X.XFlush.argtypes = [ctypes.c_void_p]
X.XCloseDisplay.argtypes = [ctypes.c_void_p]


class ClientEvent(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),
                ('format', ctypes.c_int), ('data', ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [('client', ClientEvent), ('pad', ctypes.c_long * 24)]


class XImage(ctypes.Structure):  # the leading fields of Xlib's XImage
    _fields_ = [('width', ctypes.c_int), ('height', ctypes.c_int), ('xoffset', ctypes.c_int),
                ('format', ctypes.c_int), ('data', ctypes.c_void_p), ('byte_order', ctypes.c_int),
                ('bitmap_unit', ctypes.c_int), ('bitmap_bit_order', ctypes.c_int), ('bitmap_pad', ctypes.c_int),
                ('depth', ctypes.c_int), ('bytes_per_line', ctypes.c_int), ('bits_per_pixel', ctypes.c_int)]


X.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
X.XGetImage.restype = ctypes.POINTER(XImage)
X.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                        ctypes.c_ulong, ctypes.c_int]


def close_request(display, window):
    d = X.XOpenDisplay(display.encode())
    e = Event()
    e.client = ClientEvent(type=33, display=d, window=window, format=32,  # ClientMessage
                           message_type=X.XInternAtom(d, b'WM_PROTOCOLS', 0))
    e.client.data[0] = X.XInternAtom(d, b'WM_DELETE_WINDOW', 0)
    X.XSendEvent(d, window, 0, 0, ctypes.byref(e))
    X.XFlush(d)
    X.XCloseDisplay(d)


def grab(display, window, w, h, x=0, y=0):
    """The window's pixels in the rectangle as rows of (r, g, b), from a 24-bit TrueColor screen."""
    d = X.XOpenDisplay(display.encode())
    try:
        img = X.XGetImage(d, window, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not img:
            return None
        im = img.contents
        raw, stride = ctypes.string_at(im.data, im.bytes_per_line * im.height), im.bytes_per_line
        X.XFree(ctypes.c_void_p(im.data))
        X.XFree(img)
        return [[(raw[y * stride + 4 * x + 2], raw[y * stride + 4 * x + 1], raw[y * stride + 4 * x])
                 for x in range(w)] for y in range(h)]
    finally:
        X.XCloseDisplay(d)


def write_png(path, rows):
    """rows of (r, g, b) as an 8-bit RGB PNG."""
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    raw = b''.join(b'\0' + bytes(c for px in row for c in px) for row in rows)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', len(rows[0]), len(rows), 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


def wait_for(pred, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        v = pred()
        if v:
            return v
        time.sleep(0.05)
    return None


def main():
    p = argparse.ArgumentParser()
    p.add_argument('title')
    p.add_argument('width', type=int)
    p.add_argument('height', type=int)
    p.add_argument('--ready')
    p.add_argument('--match-screen', action='store_true')
    p.add_argument('--do', action='append', default=[])
    p.add_argument('--lines', default='')
    p.add_argument('cmd', nargs='+')
    a = p.parse_args()

    r, w = os.pipe()
    xlog = tempfile.TemporaryFile('w+')
    # -noreset: the server must not reset (refusing connections for a moment)
    # each time its last client, such as xwininfo, goes.
    xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(w), '-screen', '0', '800x600x24', '-nolisten', 'tcp', '-noreset'],
                            pass_fds=[w], stderr=xlog)
    os.close(w)
    display = ':' + os.read(r, 64).decode().strip()  # r stays open: Xvfb ends when it is closed
    env = dict(os.environ, DISPLAY=display)
    env.pop('SDL_VIDEODRIVER', None)
    tmp = tempfile.mkdtemp()
    cmd = list(a.cmd)
    if a.match_screen:
        with open(os.path.join(tmp, 'events.txt'), 'w') as f:
            f.write('screenshot shown.png\n')
        cmd[1:1] = ['--events', 'events.txt']
    bad, lines, prog = [], [], None
    try:
        prog = subprocess.Popen(cmd, cwd=tmp, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        reader = threading.Thread(target=lambda: lines.extend(l.rstrip('\n') for l in prog.stdout))
        reader.start()

        def window_info():
            q = subprocess.run(['xwininfo', '-name', a.title], env=env, capture_output=True, text=True)
            return q.stdout if q.returncode == 0 and 'IsViewable' in q.stdout else None
        info = wait_for(lambda: window_info() or prog.poll() is not None, 20)
        if not isinstance(info, str):
            raise RuntimeError(f'no window named {a.title!r} appeared; the program: ' +
                               (f'exit {prog.returncode}: {prog.stderr.read()}' if prog.poll() is not None else 'running'))
        for field, want in (('Width', a.width), ('Height', a.height)):
            if f'{field}: {want}' not in info:
                bad.append(f'window {field} is not {want}:\n{info}')
        wid = int(info.split('Window id: ')[1].split()[0], 16)

        if a.ready:
            x, y, *rgb = map(int, a.ready.split(','))
            if not wait_for(lambda: grab(display, wid, 1, 1, x, y) == [[tuple(rgb)]], 20):
                raise RuntimeError(f'the window never showed {tuple(rgb)} at ({x},{y})')
        if a.match_screen:
            shot = os.path.join(tmp, 'shown.png')
            if not wait_for(lambda: os.path.exists(shot), 20):
                raise RuntimeError('the screenshot line was never played')
            _, _, want = read_png(shot)
            want = [[px[:3] for px in row] for row in want]
            if not wait_for(lambda: grab(display, wid, a.width, a.height) == want, 10):
                got = grab(display, wid, a.width, a.height) or []
                off = [(x, y) for y in range(len(got)) for x in range(a.width) if got[y][x] != want[y][x]]
                bad.append(f'the screen differs from the screenshot in {len(off)} pixels, first: ' +
                           ', '.join(f'({x},{y}) {got[y][x]} want {want[y][x]}' for x, y in off[:5]))

        # Drawn by now: the window's pixels shared with the X server are the user's own.
        with open('/proc/sysvipc/shm') as f:
            for row in f.read().splitlines()[1:]:
                col = row.split()
                if int(col[4]) == prog.pid and int(col[2], 8) & 0o077:
                    bad.append(f'shared memory segment {col[1]} of the window has mode {col[2]}')

        for action in a.do:
            verb, *args = action.split()
            if verb in ('click', 'rclick'):
                subprocess.run(['xdotool', 'mousemove', '--window', str(wid), args[0], args[1],
                                'click', '1' if verb == 'click' else '3'], env=env, check=True)
            elif verb == 'key':
                subprocess.run(['xdotool', 'key', args[0]], env=env, check=True)
            elif verb == 'close':
                close_request(display, wid)
            elif verb == 'wait':
                time.sleep(int(args[0]) / 1000)
            elif verb == 'save':
                write_png(args[0], grab(display, wid, a.width, a.height))
            else:
                raise RuntimeError(f'unknown action {action!r}')

        prog.wait(timeout=60)
        reader.join()
        err = prog.stderr.read()
        want, at = [l for l in a.lines.split('|') if l], 0
        for l in lines:
            if at < len(want) and l == want[at]:
                at += 1
        if at < len(want):
            bad.append(f'output lacks {want[at]!r} (in order {want}):\n' + '\n'.join(lines))
        if prog.returncode != 0:
            bad.append(f'exit {prog.returncode}\n{err}')
        if subprocess.run(['xwininfo', '-name', a.title], env=env, capture_output=True).returncode == 0:
            bad.append('the window is still there after the program ended')
    except (RuntimeError, subprocess.SubprocessError) as e:
        bad.append(str(e))
        if prog:
            prog.kill()
    finally:
        for f in os.listdir(tmp):
            os.unlink(os.path.join(tmp, f))
        os.rmdir(tmp)
        xvfb.terminate()
        xvfb.wait()
        os.close(r)
    if bad:
        xlog.seek(0)
        bad.append('Xvfb said: ' + xlog.read()[-3000:])
    print('\n'.join('FAIL ' + b for b in bad) or 'ok')
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
