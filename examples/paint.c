/* A small paint program: drag with the left button to draw, pick a colour
 * with the buttons, right-click for the brush menu, 'c' clears the canvas.
 * Runs until its window is closed. */
#include <termcalls.h>
#include <wincalls.h>

/* Rows 0 to BAR-1 are the toolbar, the last STATUS rows are the status strip, and the canvas is
   the rows between them. */
enum { WIDTH = 480, HEIGHT = 360, BAR = 44, STATUS = 18 };
/* These ids come back as the value of button and menu messages; processor tests ID_CLEAR, ID_THIN
   and ID_THICK first and hands every other value to pick. */
enum { ID_BLACK = 1, ID_RED, ID_BLUE, ID_GREEN, ID_CLEAR = 10, ID_THIN = 20, ID_THICK };

static HDLE win;
/* Only processor sets it; volatile makes main's wait loop read it again on every pass. */
static volatile int closed;
static UINT32 colour;
static const char* colour_name = "black";
static int thick, drawing;
/* End of the stroke so far, set on mouse down and after each stroke_to. */
static UINT32 last_x, last_y;

static RightMenuItem brush_menu[] = {
    {ID_THIN, "Thin brush"}, {ID_THICK, "Thick brush"}, {ID_CLEAR, "Clear the canvas"}};

static const char logo_svg[] =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 40 40'>"
    "<circle cx='20' cy='20' r='18' fill='#f4e2c4' stroke='#8a6d3b' stroke-width='2'/>"
    "<circle cx='12' cy='14' r='4' fill='#d62828'/><circle cx='22' cy='10' r='4' fill='#2a6fdb'/>"
    "<circle cx='29' cy='18' r='4' fill='#2a9d3f'/><circle cx='14' cy='26' r='5' fill='#ffffff'/></svg>";

static void status(void) {
    char line[64] = "Colour: ";
    const char* parts[] = {colour_name, thick ? ", thick brush" : ", thin brush", 0};
    /* Starts after the 8 characters of "Colour: "; copying stops at 63 so line[63] is left for the
       zero. */
    int n = 8;
    for (int i = 0; parts[i]; i++)
        for (const char* s = parts[i]; *s && n < 63; s++) line[n++] = *s;
    line[n] = 0;
    napi_DrawRect(win, 0, HEIGHT - STATUS, WIDTH - 1, HEIGHT - 1, toRGB(236, 236, 236), true);
    napi_DrawLine(win, 0, HEIGHT - STATUS, WIDTH - 1, HEIGHT - STATUS, toRGB(190, 190, 190));
    napi_DrawSWText(win, 8, HEIGHT - STATUS + 5, line, toRGB(60, 60, 60));
    napi_RefreshPartWindow(win, 0, HEIGHT - STATUS, WIDTH - 1, HEIGHT - 1);
}

static void clear_canvas(void) {
    napi_DrawRect(win, 0, BAR, WIDTH - 1, HEIGHT - STATUS - 1, toRGB(255, 255, 255), true);
    napi_RefreshWindow(win);
}

static void paint_all(void) {
    UINT32 w = 0;
    napi_DrawRect(win, 0, 0, WIDTH - 1, BAR - 1, toRGB(228, 232, 240), true);
    napi_DrawLine(win, 0, BAR - 1, WIDTH - 1, BAR - 1, toRGB(170, 176, 190));
    napi_DrawFA(win, 10, 10, 24, "paint-brush", true);
    napi_DrawTextl(win, 42, 12, "Paint", 20, toRGB(40, 40, 60), &w);
    napi_DrawSvg(win, WIDTH - 42, 2, 40, (WSTR)logo_svg, true);
    /* Buttons start after the title, whose drawn width DrawTextl returns in w. */
    napi_Button(win, ID_BLACK, 42 + w + 16, 10, "Black");
    napi_Button(win, ID_RED, 42 + w + 76, 10, "Red");
    napi_Button(win, ID_BLUE, 42 + w + 126, 10, "Blue");
    napi_Button(win, ID_GREEN, 42 + w + 180, 10, "Green");
    napi_ButtonEmp(win, ID_CLEAR, 42 + w + 246, 10, "Clear");
    clear_canvas();
    status();
}

/* A dot of the brush at (x, y), kept inside the canvas. */
static void dab(UINT32 x, UINT32 y) {
    UINT32 r = thick ? 3 : 1;
    /* The clamps keep unsigned values from wrapping below 0 and keep dabs off the toolbar and
       status strip: thick (r = 3) at y = 45 gives y1 = BAR = 44, not 42. */
    UINT32 x1 = x > r ? x - r : 0, y1 = y > BAR + r ? y - r : BAR;
    UINT32 y2 = y + r < HEIGHT - STATUS ? y + r : HEIGHT - STATUS - 1;
    napi_DrawRect(win, x1, y1, x + r, y2, colour, true);
}

static void stroke_to(UINT32 x, UINT32 y) {
    /* Dabs along the segment from the last point. */
    int dx = (int)x - (int)last_x, dy = (int)y - (int)last_y;
    /* Steps is the larger of |dx| and |dy|, so dabs fall at most one pixel apart; (10,50) to
       (14,52) dabs (11,50), (12,51), (13,51), (14,52). Zero steps draws nothing. */
    int steps = (dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy) ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
    for (int i = 1; i <= steps; i++)
        dab((UINT32)((int)last_x + dx * i / steps), (UINT32)((int)last_y + dy * i / steps));
    napi_RefreshWindow(win);
    last_x = x, last_y = y;
}

static void pick(UINT64 id) {
    static const struct {
        UINT64 id;
        UINT8 r, g, b;
        const char* name;
    } colours[] = {{ID_BLACK, 20, 20, 20, "black"},
                   {ID_RED, 214, 40, 40, "red"},
                   {ID_BLUE, 42, 111, 219, "blue"},
                   {ID_GREEN, 42, 157, 63, "green"}};
    /* An id not in the table leaves the colour as it was. */
    for (unsigned i = 0; i < sizeof colours / sizeof colours[0]; i++)
        if (colours[i].id == id)
            colour = toRGB(colours[i].r, colours[i].g, colours[i].b), colour_name = colours[i].name;
}

static void processor(UINT64 msg, UINT64 handle, UINT64 value) {
    /* Mouse messages pack x in the high 32 bits and y in the low ones; button and menu messages
       carry the id instead. */
    UINT32 x = (UINT32)(value >> 32), y = (UINT32)value;
    int on_canvas = y >= BAR && y < HEIGHT - STATUS;
    switch (msg) {
    case NAPI_MSG_PAINT: paint_all(); break;
    case NAPI_MSG_MOUSEDOWN:
        if (!on_canvas) break;
        drawing = 1, last_x = x, last_y = y;
        dab(x, y);
        napi_RefreshWindow(handle);
        break;
    case NAPI_MSG_MOUSEMOVE:
        /* A move off the canvas is skipped without ending the stroke, so on coming back the line
           joins up from the last point on the canvas. */
        if (drawing && on_canvas) stroke_to(x, y);
        break;
    case NAPI_MSG_MOUSEUP: drawing = 0; break;
    case NAPI_MSG_BUTTON:
    case NAPI_MSG_MENU:
        if (value == ID_CLEAR) clear_canvas();
        else if (value == ID_THIN || value == ID_THICK) thick = value == ID_THICK;
        else pick(value);
        /* Redrawn after every button or menu choice, since either may change the colour or the
           brush. */
        status();
        break;
    case NAPI_MSG_KEY:
        if (value == 'c') clear_canvas();
        break;
    case NAPI_MSG_CLOSE: closed = 1; break;
    }
}

int main(void) {
    NWINDOW nw = {WIDTH, HEIGHT, "Norvane Paint", 0};
    napi_CreateWindow(&win, &nw);
    /* Matches the starting colour_name and the black entry in pick. */
    colour = toRGB(20, 20, 20);
    napi_RegisterRightButtonMenu(win, brush_menu, sizeof brush_menu / sizeof brush_menu[0]);
    SetMsgPrcor(win, processor); /* its first messages draw the window */
    while (!closed) napi_Sleep(20);
    return 0;
}
