#!/usr/bin/env python3
"""Pictures under norvane-run, from a table: every supported format read
right, and damaged or oversized pictures answered with their result code
(never a crash), each through napi_GetPicSize, napi_DrawPicture and
napi_SetIcon.

pictures.py NORVANE_RUN IMAGE FIXTURES

FIXTURES holds 8x8 pictures of four quadrants (red, blue / green, white or
transparent); the damaged ones are made from them here.
"""
import os, shutil, struct, subprocess, sys, tempfile, zlib

run, image, fixtures = sys.argv[1:4]
OK, NO_FILE, BAD_FORMAT, NO_MEMORY = 0, -3, -4, -5

QUAD = 'ff0000 0000ff 00ff00 ffffff'    # the four quadrants, opaque
CLEAR = 'ff0000 0000ff 00ff00 000000'   # the fourth transparent: the black below shows
GREY = '303030 ffffff 303030 ffffff'
BLACK = '000000 000000 000000 000000'   # nothing drawn


def fixture(name):
    return open(os.path.join(fixtures, name), 'rb').read()


def patched(data, offset, fmt, *values):
    d = bytearray(data)
    struct.pack_into(fmt, d, offset, *values)
    return bytes(d)


def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))


def png(w, h, rows=None):
    """A 1-bit grey PNG of w by h; its zero rows compress to almost nothing."""
    raw = rows if rows is not None else bytes(h * (1 + (w + 7) // 8))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 1, 0, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def jpeg_sos(data):
    return data.index(b'\xff\xda')


def ppm300(w, h, value, keep=1.0):
    samples = struct.pack('>H', value) * (w * h * 3)
    return b'P6\n%d %d\n300\n' % (w, h) + samples[:int(len(samples) * keep)]


jpg = fixture('quad.jpg')
CASES = [
    # name, contents (None: no file), GetPicSize result and size, draw result, icon result, pixels
    ('rgba.png', None, OK, '8x8', OK, OK, CLEAR),
    ('grey16.png', None, OK, '8x8', OK, OK, GREY),
    ('palette.png', None, OK, '8x8', OK, OK, CLEAR),
    ('quad.jpg', None, OK, '8x8', OK, OK, QUAD),
    ('quad-progressive.jpg', None, OK, '8x8', OK, OK, QUAD),
    ('grey.jpg', None, OK, '8x8', OK, OK, 'c8c8c8 323232 323232 c8c8c8'),
    ('quad.gif', None, OK, '8x8', OK, OK, CLEAR),
    ('quad87.gif', None, OK, '8x8', OK, OK, QUAD),
    ('pal8.bmp', None, OK, '8x8', OK, OK, QUAD),
    ('pal4.bmp', None, OK, '8x8', OK, OK, QUAD),
    ('pal1.bmp', None, OK, '8x8', OK, OK, 'ff0000 0000ff ff0000 0000ff'),
    ('rgb565.bmp', None, OK, '8x8', OK, OK, QUAD),
    ('argb.bmp', None, OK, '8x8', OK, OK, CLEAR),
    ('quad.ppm', None, OK, '8x8', OK, OK, QUAD),
    ('quad300.ppm', None, OK, '8x8', OK, OK, QUAD),
    ('grey16.pgm', None, OK, '8x8', OK, OK, GREY),
    # Damaged: the header alone answers the size; drawing finds the damage.
    ('missing.png', False, NO_FILE, '0x0', NO_FILE, NO_FILE, BLACK),
    ('empty.png', b'', BAD_FORMAT, '0x0', BAD_FORMAT, BAD_FORMAT, BLACK),
    ('wrong-magic.png', b'\x89PNX\r\n\x1a\n' + fixture('rgba.png')[8:], BAD_FORMAT, '0x0', BAD_FORMAT, BAD_FORMAT, BLACK),
    ('text.gif', b'hello, not a picture\n', BAD_FORMAT, '0x0', BAD_FORMAT, BAD_FORMAT, BLACK),
    ('bad-crc.png', patched(fixture('rgba.png'), 29, '>I', 0), BAD_FORMAT, '0x0', BAD_FORMAT, BAD_FORMAT, BLACK),
    ('cut.png', fixture('rgba.png')[:50], OK, '8x8', BAD_FORMAT, BAD_FORMAT, BLACK),
    ('cut.jpg', jpg[:jpeg_sos(jpg) + 40], OK, '8x8', BAD_FORMAT, BAD_FORMAT, BLACK),
    ('undefined-table.jpg', patched(jpg, jpeg_sos(jpg) + 6, 'B', 0x33), OK, '8x8', BAD_FORMAT, BAD_FORMAT, BLACK),
    ('zero-wide.jpg', patched(jpg, jpg.index(b'\xff\xc0') + 7, '>H', 0), BAD_FORMAT, '0x0', BAD_FORMAT, BAD_FORMAT, BLACK),
    ('cut.gif', fixture('quad87.gif')[:20], BAD_FORMAT, '0x0', BAD_FORMAT, BAD_FORMAT, BLACK),
    ('cut-frame.gif', fixture('quad87.gif')[:40], OK, '8x8', BAD_FORMAT, BAD_FORMAT, BLACK),
    ('wide-frame.gif', patched(fixture('quad87.gif'), 30, '<H', 60000), OK, '8x8', BAD_FORMAT, BAD_FORMAT, BLACK),
    ('huge-frame.gif', patched(fixture('quad87.gif'), 30, '<HH', 60000, 60000), OK, '8x8', NO_MEMORY, NO_MEMORY, BLACK),
    ('cut.bmp', fixture('pal8.bmp')[:100], OK, '8x8', BAD_FORMAT, BAD_FORMAT, BLACK),
    ('rle.bmp', patched(fixture('pal8.bmp'), 30, '<I', 1), OK, '8x8', BAD_FORMAT, BAD_FORMAT, BLACK),
    ('negative-width.bmp', patched(fixture('pal8.bmp'), 18, '<i', -8), BAD_FORMAT, '0x0', BAD_FORMAT, BAD_FORMAT, BLACK),
    ('palette-past-end.bmp', patched(fixture('pal8.bmp'), 46, '<I', 200)[:200], OK, '8x8', BAD_FORMAT, BAD_FORMAT, BLACK),
    ('cut.ppm', fixture('quad300.ppm')[:200], OK, '8x8', BAD_FORMAT, BAD_FORMAT, BLACK),
    ('maxval0.ppm', b'P6 8 8 0\n' + bytes(192), BAD_FORMAT, '0x0', BAD_FORMAT, BAD_FORMAT, BLACK),
    ('maxval70000.ppm', b'P6 8 8 70000\n' + bytes(384), BAD_FORMAT, '0x0', BAD_FORMAT, BAD_FORMAT, BLACK),
    # 12 MiB of two-byte samples of 150 out of 300: mid grey, all of it read.
    ('maxval300.ppm', ppm300(2048, 1024, 150), OK, '2048x1024', OK, OK, '808080 808080 808080 808080'),
    ('maxval300-cut.ppm', ppm300(2048, 1024, 150, 0.5), OK, '2048x1024', BAD_FORMAT, BAD_FORMAT, BLACK),
    # Over the limits (32768 a side, 64 Mi pixels): the size is answered, nothing is decoded.
    ('16384-square.png', png(16384, 16384), OK, '16384x16384', NO_MEMORY, NO_MEMORY, BLACK),
    ('over-pixels.png', png(8193, 8192), OK, '8193x8192', NO_MEMORY, NO_MEMORY, BLACK),
    ('wide.ppm', b'P6 40000 1 255\n' + bytes(120000), OK, '40000x1', NO_MEMORY, NO_MEMORY, BLACK),
    ('huge.bmp', patched(fixture('pal8.bmp'), 18, '<ii', 100000, 100000), OK, '100000x100000', NO_MEMORY, NO_MEMORY, BLACK),
]


def near(got, want, slack):
    return all(abs(int(g[i:i + 2], 16) - int(w[i:i + 2], 16)) <= slack
               for g, w in zip(got.split(), want.split()) for i in (0, 2, 4))


failures = 0
with tempfile.TemporaryDirectory() as root:
    for name, contents, *_ in CASES:
        if contents is None:
            shutil.copy(os.path.join(fixtures, name), root)
        elif contents is not False:
            open(os.path.join(root, name), 'wb').write(contents)
    # hold.txt keeps the window open headless however slowly large pictures are read.
    hold = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'hold.txt')
    r = subprocess.run([run, '--events', hold, '--root', root, image] + ['/' + c[0] for c in CASES],
                       capture_output=True, text=True, timeout=300)
    lines = {l.split()[0]: l for l in r.stdout.splitlines() if l.startswith('/')}
    if r.returncode != 0 or r.stderr:
        failures += 1
        print(f'FAIL the run: status {r.returncode}, stderr {r.stderr[-2000:]!r}')
    for name, _, size_r, size, draw_r, icon_r, pixels in CASES:
        want = f'/{name} size={size_r} {size} draw={draw_r} icon={icon_r}'
        got = lines.get('/' + name, '(no line)')
        slack = 40 if name.endswith('.jpg') else 1
        if not got.startswith(want + ' ') or not near(got[len(want):], pixels, slack):
            failures += 1
            print(f'FAIL {name}: got {got!r}, want {want} {pixels}')
print('ok' if not failures else 'FAILED')
sys.exit(1 if failures else 0)
