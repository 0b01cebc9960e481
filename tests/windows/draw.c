/* Drawing for real: each row draws into a window and reads the pixels back
 * (row-major NCOLOR buffers). Run headless with --root tests/windows, which
 * holds the picture fixtures quad.png (4x4: red, blue / green, transparent
 * quadrants) and pair.bmp (2x2). */
#include <termcalls.h>
#include <wincalls.h>

#include "../common/check.h"

/* Handle of the single 400x300 window. main sets it before any helper runs, and every helper draws
   into it and reads it back. */
static HDLE win;

/* Reads a 1x1 region and packs it as 0xRRGGBB, dropping anything else, so it compares directly
   with the constants below. For example, NCOLOR {255, 127, 127} gives 0xFF7F7F. */
static UINT32 pixel(UINT32 x, UINT32 y) {
    NCOLOR c;
    napi_ReadBuffer(win, x, y, 1, 1, &c);
    return (UINT32)c.Red << 16 | (UINT32)c.Green << 8 | c.Blue;
}

/* These use the same 0xRRGGBB packing that pixel() returns. */
#define WHITE 0xFFFFFF
#define RED 0xFF0000
#define GREEN 0x00FF00
#define BLUE 0x0000FF
#define BLACK 0x000000

/* Both corners are inclusive, so the fill covers (0,0) to (399,299), the whole window. */
static void clear(void) { napi_DrawRect(win, 0, 0, 399, 299, toRGB(255, 255, 255), true); }

/* Pixels that differ from white in [x1, x2] x [y1, y2]. */
static int inked(UINT32 x1, UINT32 y1, UINT32 x2, UINT32 y2) {
    /* Both ranges are inclusive: [20, 20+w] x [40, 59] counts (w+1)*20 pixels. Each pixel is a
       separate ReadBuffer call. */
    int n = 0;
    for (UINT32 y = y1; y <= y2; y++)
        for (UINT32 x = x1; x <= x2; x++) n += pixel(x, y) != WHITE;
    return n;
}

/* At width 20 these SVGs are drawn scaled by 2. The 10x5 one becomes 10 high, and the 10x10 one
   becomes 20 high with its 2x2 blue corner becoming 4x4. */
static const char green_svg[] =
    "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='5'><rect width='10' height='5' fill='#00ff00'/></svg>";
static const char corner_svg[] =
    "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='2' height='2' fill='#0000ff'/></svg>";

/* All shapes are drawn first and the table is checked afterwards. A later draw that strays onto an
   earlier probe therefore fails its row. */
static void shapes(void) {
    static const struct {
        const char* what;
        UINT32 x, y, want;
    } rows[] = {
        {"filled rect corner (10,10)", 10, 10, RED},
        {"filled rect corner (19,14)", 19, 14, RED},
        {"right of the filled rect", 20, 14, WHITE},
        {"below the filled rect", 19, 15, WHITE},
        {"outline corner (30,10)", 30, 10, BLUE},
        {"outline corner (39,19)", 39, 19, BLUE},
        {"outline edge (35,10)", 35, 10, BLUE},
        {"inside the outline", 35, 15, WHITE},
        {"line start (50,10)", 50, 10, BLACK},
        {"line middle (55,15)", 55, 15, BLACK},
        {"line end (60,20)", 60, 20, BLACK},
        {"past the line end", 61, 21, WHITE},
        {"point (70,10)", 70, 10, GREEN},
        {"next to the point", 71, 10, WHITE},
        {"half-transparent red on white", 80, 10, 0xFF7F7F},
        {"alpha 0 draws nothing", 90, 10, WHITE},
        {"rect to 0xFFFFFFFF clipped", 399, 299, BLUE},
        {"its corner (380,280)", 380, 280, BLUE},
        {"line to 0xFFFFFFFF, at (300,100)", 300, 100, GREEN},
        {"line reversed corners", 13, 33, RED},
    };
    /* From the rows, colours are 0xRRGGBBAA. 0xFF000080 is red at alpha 0x80, which on white
       leaves red 0xFF and green and blue 0x7F. 0xFF000000 has alpha 0 and leaves white. */
    clear();
    /* The second pair is an inclusive corner, not a size: (19,14) is red while (20,14) and (19,15)
       stay white. */
    napi_DrawRect(win, 10, 10, 19, 14, toRGB(255, 0, 0), true);
    /* The corners are given far one first. The rows expect the same outline as for
       (30,10)-(39,19), edges only, with (35,15) still white. */
    napi_DrawRect(win, 39, 19, 30, 10, toRGB(0, 0, 255), false);
    napi_DrawLine(win, 50, 10, 60, 20, toRGB(0, 0, 0));
    napi_DrawPoint(win, 70, 10, toRGB(0, 255, 0));
    napi_DrawPoint(win, 80, 10, 0xFF000080);
    napi_DrawPoint(win, 90, 10, 0xFF000000);
    /* The far corner 0xFFFFFFFF must clip to the window's last pixel (399,299) rather than draw
       nothing. */
    napi_DrawRect(win, 380, 280, 0xFFFFFFFF, 0xFFFFFFFF, toRGB(0, 0, 255), true);
    /* From (200,0) the line runs at 45 degrees, so (300,100) lies on it only if clipping keeps the
       slope. */
    napi_DrawLine(win, 200, 0, 0xFFFFFFFF, 0xFFFFFFFF, toRGB(0, 255, 0));
    /* The end points are reversed. (13,33) is on the diagonal between (10,30) and (15,35). */
    napi_DrawLine(win, 15, 35, 10, 30, toRGB(255, 0, 0));
    for (unsigned i = 0; i < sizeof rows / sizeof rows[0]; i++) check_u64(rows[i].what, pixel(rows[i].x, rows[i].y), rows[i].want);
}

static void text(void) {
    UINT32 w = 0;
    /* The width is measured before drawing so that DrawTextl's stored width can be compared with
       it. */
    UINT64 measured = napi_CalcTextWidth("Hello", 20);
    clear();
    napi_DrawTextl(win, 20, 40, "Hello", 20, toRGB(0, 0, 0), &w);
    check_u64("DrawTextl stores the measured width", w, measured);
    check_true("width of Hello at 20 is plausible", w > 30 && w < 80);
    /* A 2 pixel tolerance allows for rounding when the size doubles. */
    check_true("text at 40 is about twice as wide", napi_CalcTextWidth("Hello", 40) >= 2 * measured - 2 &&
                                                        napi_CalcTextWidth("Hello", 40) <= 2 * measured + 2);
    check_u64("empty text is 0 wide", napi_CalcTextWidth("", 20), 0);
    /* The box spans 20 rows, the size, starting at y; more than 40 inked pixels counts as drawn. */
    check_true("text inks its box", inked(20, 40, 20 + w, 59) > 40);
    /* Four strips are probed around the box: 10 rows above, 11 below, and 10 columns on each side.
       All must stay white. */
    check_u64("nothing outside its box", inked(10, 30, 20 + w + 10, 39) + inked(10, 60, 20 + w + 10, 70) + inked(10, 40, 19, 59) + inked(21 + w, 40, 30 + w, 59), 0);
    napi_DrawText(win, 200, 40, "Hello", 0, toRGB(0, 0, 0));
    /* The probed area encloses where "Hello" at any small size would fall from (200,40). */
    check_u64("size 0 draws nothing", inked(195, 35, 260, 70), 0);
    /* DrawSWText takes no size. The checks expect ink within rows 98 to 107, which is 10 rows
       starting 2 above y, and none from 108. */
    napi_DrawSWText(win, 200, 100, "Hello", toRGB(0, 0, 0));
    check_true("DrawSWText inks 10 rows from y-2", inked(200, 98, 260, 107) > 10);
    check_u64("DrawSWText nothing below them", inked(195, 108, 260, 115), 0);
}

static void pictures(void) {
    static const struct {
        const char* what;
        UINT32 x, y, want;
    } rows[] = {
        {"png as is (0,0) red", 10, 10, RED},
        {"png as is (3,0) blue", 13, 10, BLUE},
        {"png as is (0,3) green", 10, 13, GREEN},
        {"png transparent part keeps the black", 13, 13, BLACK},
        {"png beside it is untouched", 14, 10, WHITE},
        {"png 8x8 (0,0) red", 30, 10, RED},
        {"png 8x8 (7,0) blue", 37, 10, BLUE},
        {"png 8x8 (0,7) green", 30, 17, GREEN},
        {"png 8x8 (7,7) black", 37, 17, BLACK},
        {"png 8x8 edge (8,0)", 38, 10, WHITE},
        {"bmp top left", 50, 10, 0x0A141E},
        {"bmp top right", 51, 10, 0x28323C},
        {"bmp bottom left", 50, 11, 0x46505A},
        {"bmp bottom right", 51, 11, 0x646E78},
        {"picture call reads png too", 60, 10, RED},
        {"svg 20 wide: middle green", 80, 15, GREEN},
        {"svg is 10 high", 80, 19, GREEN},
        {"svg below its height", 80, 20, WHITE},
        {"svg opaque: background white", 115, 15, WHITE},
        {"svg opaque: its blue", 100, 10, BLUE},
        {"svg transparent: black kept", 135, 15, BLACK},
    };
    /* Both start at 0, so a call that writes nothing fails the checks for 4. */
    UINT32 pw = 0, ph = 0;
    clear();
    /* A black backing makes transparent picture parts read black. The three single white pixels
       are exactly the probes just past each picture, so they stay white only if nothing overdraws
       them. */
    napi_DrawRect(win, 0, 0, 150, 30, toRGB(0, 0, 0), true);
    napi_DrawRect(win, 14, 10, 14, 10, toRGB(255, 255, 255), true);
    napi_DrawRect(win, 38, 10, 38, 10, toRGB(255, 255, 255), true);
    napi_DrawRect(win, 80, 20, 80, 20, toRGB(255, 255, 255), true);
    /* Size 0x0 draws the picture at its own 4x4. Each quadrant is 2x2, so (13,10) is blue and
       (13,13) is the transparent part. */
    napi_DrawPNG(win, 10, 10, 0, 0, "/quad.png");
    /* A path without the leading slash is expected to find the same file. At 8x8 each source pixel
       becomes 2x2. */
    napi_DrawPNG(win, 30, 10, 8, 8, "quad.png");
    napi_DrawBMP(win, 50, 10, 2, 2, "/pair.bmp");
    napi_DrawPicture(win, 60, 10, 4, 4, "/quad.png");
    /* The last argument true keeps the background transparent, as the rows for the calls at 100
       (false, white) and 120 (true, black) show. The result is the drawn height. */
    check_u64("DrawSvg returns the drawn height", (UINT64)napi_DrawSvg(win, 70, 10, 20, (WSTR)green_svg, true), 10);
    check_u64("opaque svg height", (UINT64)napi_DrawSvg(win, 100, 10, 20, (WSTR)corner_svg, false), 20);
    napi_DrawSvg(win, 120, 10, 20, (WSTR)corner_svg, true);
    /* The width pointer comes first, then the height pointer, then the path. */
    napi_GetPicSize(&pw, &ph, "/quad.png");
    check_u64("GetPicSize width", pw, 4);
    check_u64("GetPicSize height", ph, 4);
    for (unsigned i = 0; i < sizeof rows / sizeof rows[0]; i++) check_u64(rows[i].what, pixel(rows[i].x, rows[i].y), rows[i].want);

    clear();
    /* The result is the drawn size. The square spans 10 to 41 by 50 to 81, and only the strips
       above and below it are checked empty. */
    check_u64("DrawFA home", (UINT64)napi_DrawFA(win, 10, 50, 32, "home", false), 32);
    check_true("the graphic inks its square", inked(10, 50, 41, 81) > 100);
    check_u64("nothing outside its square", inked(5, 45, 46, 49) + inked(5, 82, 46, 86), 0);
    /* The "fa-" prefix is accepted and gives the same graphic. */
    check_u64("DrawFA fa-home", (UINT64)napi_DrawFA(win, 50, 50, 16, "fa-home", true), 16);
}

static void buffers(void) {
    /* The 2x2 block is row-major: in[0] and in[1] form row 0, in[2] and in[3] form row 1. */
    NCOLOR in[4] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    NCOLOR out[6];
    NCOLORA outa[2];
    NCOLORA ina[3] = {{0, 0, 0, 0}, {0, 0, 0, 255}, {0, 0, 0, 128}};
    UINT64 ww = 0, wh = 0;
    clear();
    napi_WriteBuffer(win, 60, 60, 2, 2, in);
    /* Reading one column wider makes the row stride 3. Row 1 starts at out[3], and out[2] is the
       white pixel right of the block. */
    napi_ReadBuffer(win, 60, 60, 3, 2, out);
    check_u64("row 0, col 0", out[0].Red << 16 | out[0].Green << 8 | out[0].Blue, 0x010203);
    check_u64("row 0, col 1", out[1].Red << 16 | out[1].Green << 8 | out[1].Blue, 0x040506);
    check_u64("row 0, col 2 untouched", out[2].Red << 16 | out[2].Green << 8 | out[2].Blue, WHITE);
    check_u64("row 1, col 0", out[3].Red << 16 | out[3].Green << 8 | out[3].Blue, 0x070809);
    check_u64("row 1, col 1", out[4].Red << 16 | out[4].Green << 8 | out[4].Blue, 0x0A0B0C);
    /* The buffer is cast to NCOLOR*, but ReadBufferA fills 4 bytes per pixel, so outa must hold
       them. (61,61) is in[3] at alpha 0xFF, and (62,61) is white. */
    napi_ReadBufferA(win, 61, 61, 2, 1, (NCOLOR*)outa);
    check_u64("ReadBufferA: 4 bytes with alpha", (UINT64)outa[0].Red << 24 | outa[0].Green << 16 | outa[0].Blue << 8 | outa[0].Alpha, 0x0A0B0CFF);
    check_u64("ReadBufferA: next pixel", (UINT64)outa[1].Red << 24 | outa[1].Green << 16 | outa[1].Blue << 8 | outa[1].Alpha, 0xFFFFFFFF);
    /* All three pixels are black. Alpha 128 over white gives 255 - 255*128/255 = 127, that is
       0x7F7F7F. */
    napi_WriteBufferA(win, 100, 60, 3, 1, ina);
    check_u64("WriteBufferA alpha 0 keeps", pixel(100, 60), WHITE);
    check_u64("WriteBufferA alpha 255 sets", pixel(101, 60), BLACK);
    check_u64("WriteBufferA alpha 128 blends", pixel(102, 60), 0x7F7F7F);
    /* Only the first of the two pixels is inside. out[1] held 0x040506 before, so reading 0 shows
       the outside pixel is written, not skipped. */
    napi_ReadBuffer(win, 399, 0, 2, 1, out);
    check_u64("outside the window reads 0", out[1].Red << 16 | out[1].Green << 8 | out[1].Blue, 0);
    /* The results are 64-bit out values and must equal the size given to CreateWindow. */
    napi_GetWindowSize(win, &ww, &wh);
    check_u64("window width", ww, 400);
    check_u64("window height", wh, 300);
}

/* The kernel's results, straight from the system call; W stands for the
 * window's handle. */
#define W 0x5757575757575757ULL
/* These call the kernel directly, bypassing the wrappers, so each NAPI_WIN_* code is seen exactly
   as returned. */
static void results(void) {
    /* A stack address is given as a message processor and must be refused as not code. */
    char on_stack[8];
    /* Both start at 7, so the check after the table shows that a failed GETPICSIZE still writes 0
       to the width. */
    UINT32 w = 7, h = 7;
    /* A one-entry array paired with a count of 65: the row expects NAPI_WIN_NO_MEMORY. */
    RightMenuItem items[1] = {{1, "x"}};
    NWINDOW zero = {0, 10, "zero", 0};
    /* It starts at 0, and the refused zero-wide window must leave it at 0. */
    HDLE h2 = 0;
    const struct {
        const char* what;
        uint64_t nr, a1, a2, a3, a4, a5, a6;
        int64_t want;
    } rows[] = {
        {"unknown handle", SYS_DRAWPOINT, 999, 1, 1, 0xFF, 0, 0, NAPI_WIN_BAD_HANDLE},
        {"zero-wide window", SYS_CREATEWINDOW, (uint64_t)&h2, (uint64_t)&zero, 0, 0, 0, 0, NAPI_WIN_BAD_ARGUMENT},
        {"missing picture", SYS_DRAWPNG, W, 1, 1, 4, 4, (uint64_t) "/missing.png", NAPI_WIN_NO_FILE},
        {"not a picture", SYS_DRAWPICTURE, W, 1, 1, 4, 4, (uint64_t) "/events.txt", NAPI_WIN_BAD_FORMAT},
        {"missing icon", SYS_SETICON, W, (uint64_t) "/missing.png", 0, 0, 0, 0, NAPI_WIN_NO_FILE},
        {"icon", SYS_SETICON, W, (uint64_t) "/quad.png", 0, 0, 0, 0, NAPI_WIN_OK},
        {"size of a missing picture", SYS_GETPICSIZE, (uint64_t)&w, (uint64_t)&h, (uint64_t) "/nope.png", 0, 0, 0, NAPI_WIN_NO_FILE},
        {"text at a bad address", SYS_DRAWTEXT, W, 1, 1, 8, 12, 0xFF, NAPI_WIN_BAD_ARGUMENT},
        {"processor that is not code", SYS_SETMSGPRCOR, W, (uint64_t)on_stack, 0, 0, 0, 0, NAPI_WIN_BAD_ARGUMENT},
        {"button without label", SYS_BUTTON, W, 1, 1, 5, 0, 0, NAPI_WIN_BAD_ARGUMENT},
        {"delete an unknown button", SYS_DELETEBUTTON, W, 12345, 0, 0, 0, 0, NAPI_WIN_BAD_ARGUMENT},
        {"menu of 65 entries", SYS_REGISTERRIGHTMENU, W, (uint64_t)items, 65, 0, 0, 0, NAPI_WIN_NO_MEMORY},
        {"menu at a bad address", SYS_REGISTERRIGHTMENU, W, 8, 1, 0, 0, 0, NAPI_WIN_BAD_ARGUMENT},
        {"invalid svg", SYS_DRAWSVG, W, 1, 1, 10, (uint64_t) "<svg", 1, NAPI_WIN_BAD_FORMAT},
        {"unknown graphic", SYS_DRAWFA, W, 1, 1, 10, (uint64_t) "no-such-graphic", 1, NAPI_WIN_BAD_FORMAT},
        {"graphic 0 wide", SYS_DRAWFA, W, 1, 1, 0, (uint64_t) "home", 1, NAPI_WIN_BAD_ARGUMENT},
        {"buffer at a bad address", SYS_READBUFFER, W, 0, 0, 2, 2, 8, NAPI_WIN_BAD_ARGUMENT},
    };
    for (unsigned i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        /* The marker W is swapped for the real handle row by row, because the handle is only known
           at run time. */
        uint64_t a1 = rows[i].a1 == W ? win : rows[i].a1;
        /* Negative codes are compared as their 64-bit two's-complement values, so both sides are
           cast to uint64_t. */
        check_u64(rows[i].what, __nsys(rows[i].nr, a1, rows[i].a2, rows[i].a3, rows[i].a4, rows[i].a5, rows[i].a6),
                  (uint64_t)rows[i].want);
    }
    check_u64("missing picture size: width 0", w, 0);
    check_u64("zero-wide window: handle untouched", h2, 0);
}

int main(void) {
    NWINDOW nw = {400, 300, "Drawing test", 0};
    napi_CreateWindow(&win, &nw);
    check_true("a window handle", win != 0);
    shapes();
    text();
    pictures();
    buffers();
    results();
    napi_CloseWindow(win);
    /* Once closed, the handle must be unknown to the kernel. */
    check_u64("closed window is gone", __nsys(SYS_REFRESHWINDOW, win), (uint64_t)(int64_t)NAPI_WIN_BAD_HANDLE);
    return check_done();
}
