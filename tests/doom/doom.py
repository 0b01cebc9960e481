#!/usr/bin/env python3
"""The game doomgeneric under norvane-run (see doom.cmake). Each check runs in
a scratch folder that holds the game data and is the run's root.

doom.py timedemo|frame|keys --run norvane-run --image doom.elf --native native_doom
        --wad freedoom1.wad --keys doom-keys.txt

timedemo  the timed demo through the window path, headless: it runs to its
          end and reports its game tics (the game ends with status 255 then)
frame     the window's picture at game tic FRAME_TIC of the demo equals the
          frame the native build of the same source and platform file makes
keys      the scripted keys open the menu and start a game: the game says so
          when its window is closed, and the screenshots show the menu and
          the game (menu.png, game.png, kept in the build folder)
display   live with --display on a private Xvfb (tests/windows/xvfb.py): the
          window has the game's title, real keys (xdotool) open the menu and
          start a game, the game says so when the window is closed, and what
          the X window showed is kept as live.png
"""
import argparse, os, re, shutil, subprocess, sys, tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'windows'))
from screenshot import read_png  # noqa: E402

FRAME_TIC = 300
GAME = ['-iwad', '/freedoom1.wad', '-nogui']


def run(cmd, cwd, timeout=300):
    r = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, timeout=timeout)
    return r.returncode, r.stdout, r.stderr


def fail(what, r):
    print(f'{what}: status {r[0]}\n--- output\n{r[1][-2000:]}\n--- errors\n{r[2][-2000:]}')
    return 1


def read_ppm(path):
    data = open(path, 'rb').read()
    magic, w, h, top, rest = data.split(maxsplit=4)
    if magic != b'P6' or top != b'255':
        raise ValueError(f'{path}: not an 8-bit binary PPM')
    w, h = int(w), int(h)
    return w, h, [[tuple(rest[(y * w + x) * 3:(y * w + x) * 3 + 3]) + (255,) for x in range(w)] for y in range(h)]


def timedemo(a, d):
    r = run([a.run, '--root', d, a.image, *GAME, '-timedemo', 'demo1'], d)
    m = re.search(r'timed (\d+) gametics in (\d+) realtics', r[2])
    if r[0] != 255 or not m or int(m.group(1)) < 1000:
        return fail('the timed demo did not run to its end', r)
    print(f'timed demo: {m.group(1)} game tics, {r[2].split("frames drawn: ")[-1].strip()} frames')
    return 0


def frame(a, d):
    r = run([a.native, *[w.replace('/freedoom1.wad', os.path.join(d, 'freedoom1.wad')) for w in GAME],
             '-timedemo', 'demo1', '-stopat', str(FRAME_TIC), '-frameout', 'native.ppm'], d)
    if r[0] != 0 or f'stopped at tic {FRAME_TIC}' not in r[1]:
        return fail('native build', r)
    r = run([a.run, '--root', d, '--screenshot', os.path.join(d, 'ours.png'), a.image, *GAME, '-timedemo', 'demo1',
             '-stopat', str(FRAME_TIC)], d)
    if r[0] != 0 or f'stopped at tic {FRAME_TIC}' not in r[1]:
        return fail('norvane-run', r)
    ours, native = read_png(os.path.join(d, 'ours.png')), read_ppm(os.path.join(d, 'native.ppm'))
    if ours[:2] != native[:2]:
        print(f'sizes differ: ours {ours[:2]}, native {native[:2]}')
        return 1
    w, h = ours[:2]
    diff = [(x, y) for y in range(h) for x in range(w) if ours[2][y][x] != native[2][y][x]]
    colours = len({p for row in ours[2] for p in row})
    if diff or colours < 32:
        print(f'{len(diff)} pixels differ (first {diff[:3]}), {colours} colours')
        return 1
    print(f'tic {FRAME_TIC}: the window shows exactly the native frame ({w} x {h}, {colours} colours)')
    return 0


def keys(a, d):
    shutil.copy(a.keys, os.path.join(d, 'keys.txt'))
    r = run([a.run, '--root', d, '--events', 'keys.txt', '--screenshot', os.path.join(d, 'game.png'), a.image, *GAME],
            d)
    for name in ('menu.png', 'game.png'):
        if os.path.exists(os.path.join(d, name)):
            shutil.copy(os.path.join(d, name), os.path.join(a.out, name))
    want = 'closed: a game is played, episode 1, map 1, menu closed'
    if r[0] != 0 or want not in r[1]:
        return fail(f'the keys did not start a game (want "{want}")', r)
    menu, game = read_png(os.path.join(d, 'menu.png')), read_png(os.path.join(d, 'game.png'))
    if menu[2] == game[2]:
        print('the menu and the game look the same')
        return 1
    print(f'{want}; screenshots {a.out}/menu.png and {a.out}/game.png')
    return 0


def display(a, d):
    live = os.path.join(a.out, 'live.png')
    if os.path.exists(live):
        os.unlink(live)
    want = 'closed: a game is played, episode 1, map 1, menu closed'
    steps = ['wait 1500', 'key Escape', 'wait 500', 'key Return', 'wait 300', 'key Return', 'wait 300', 'key Return',
             'wait 2500', f'save {live}', 'close']
    xvfb = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'windows', 'xvfb.py')
    r = run([sys.executable, xvfb, 'Freedoom: Phase 1', '640', '400', *[x for s in steps for x in ('--do', s)],
             '--lines', want, '--', a.run, '--display', '--root', d, a.image, *GAME], d)
    if r[0] != 0 or not os.path.exists(live):
        return fail('live under Xvfb', r)
    colours = len({p for row in read_png(live)[2] for p in row})
    if colours < 32:
        print(f'live.png has {colours} colours: the game was not shown')
        return 1
    print(f'{want}; what the X window showed: {live} ({colours} colours)')
    return 0


def main():
    p = argparse.ArgumentParser()
    p.add_argument('check', choices=('timedemo', 'frame', 'keys', 'display'))
    for o in ('run', 'image', 'native', 'wad', 'keys'):
        p.add_argument('--' + o, required=True)
    p.add_argument('--out', default=os.getcwd())
    a = p.parse_args()
    with tempfile.TemporaryDirectory() as d:
        try:
            os.link(a.wad, os.path.join(d, 'freedoom1.wad'))
        except OSError:
            shutil.copy(a.wad, os.path.join(d, 'freedoom1.wad'))
        return {'timedemo': timedemo, 'frame': frame, 'keys': keys, 'display': display}[a.check](a, d)


if __name__ == '__main__':
    sys.exit(main())
