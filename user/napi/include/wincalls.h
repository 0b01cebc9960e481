/* The native window interface: windows and their message processor, drawing,
 * text and pictures, pixel buffers, buttons and right-button menus. Every
 * function is one kernel request; windows live in the kernel.
 *
 * Coordinates are pixels of the window's drawing area, (0, 0) at the top left,
 * x to the right, y downwards; what falls outside the window is clipped.
 *
 * Colours are 32-bit values 0xRRGGBBAA, as toRGB(r, g, b) builds them: red in
 * bits 31-24, green 23-16, blue 15-8, alpha 7-0. Alpha 0xFF is opaque, 0 draws
 * nothing, values between blend over what is already there.
 *
 * Results: the calls that return a value give a non-negative value on success
 * and one of the NAPI_WIN_ codes below on failure. */
#ifndef NORVANE_WINCALLS_H
#define NORVANE_WINCALLS_H

#include <napi_types.h>

NAPI_EXTERN_C_BEGIN

/* Description of a window to create. The kernel copies the record and the
 * title; `sets` is kept with the window (no bit has a meaning yet). */
typedef struct NWINDOW {
    UINT32 width;
    UINT32 height;
    WSTR title;
    UINT8 sets;
} NWINDOW;

NAPI_LAYOUT(sizeof(NWINDOW) == 24, "NWINDOW is 24 bytes");
NAPI_LAYOUT(offsetof(NWINDOW, height) == 4, "NWINDOW.height at 4");
NAPI_LAYOUT(offsetof(NWINDOW, title) == 8, "NWINDOW.title at 8");
NAPI_LAYOUT(offsetof(NWINDOW, sets) == 16, "NWINDOW.sets at 16");

/* One pixel without alpha, 3 bytes, no gap between array elements. */
typedef struct NCOLOR {
    UINT8 Red;
    UINT8 Green;
    UINT8 Blue;
} NCOLOR;

NAPI_LAYOUT(sizeof(NCOLOR) == 3, "NCOLOR is 3 bytes");
NAPI_LAYOUT(offsetof(NCOLOR, Green) == 1, "NCOLOR.Green at 1");
NAPI_LAYOUT(offsetof(NCOLOR, Blue) == 2, "NCOLOR.Blue at 2");

/* One pixel with alpha, 4 bytes. */
typedef struct NCOLORA {
    UINT8 Red;
    UINT8 Green;
    UINT8 Blue;
    UINT8 Alpha;
} NCOLORA;

NAPI_LAYOUT(sizeof(NCOLORA) == 4, "NCOLORA is 4 bytes");
NAPI_LAYOUT(offsetof(NCOLORA, Green) == 1, "NCOLORA.Green at 1");
NAPI_LAYOUT(offsetof(NCOLORA, Blue) == 2, "NCOLORA.Blue at 2");
NAPI_LAYOUT(offsetof(NCOLORA, Alpha) == 3, "NCOLORA.Alpha at 3");

/* One entry of a right-button menu. The kernel copies entries and labels. */
typedef struct RightMenuItem {
    UINT64 CRLid;
    WSTR text;
} RightMenuItem;

NAPI_LAYOUT(sizeof(RightMenuItem) == 16, "RightMenuItem is 16 bytes");
NAPI_LAYOUT(offsetof(RightMenuItem, text) == 8, "RightMenuItem.text at 8");

/* A window's message processor: (message, window handle, value). */
typedef void (*MsgPrcor)(UINT64 msg, UINT64 handle, UINT64 value);

/* Messages, the first value of a processor call. The second is always the
 * window's handle; the third depends on the message. A processor is called on
 * a thread of the kernel, one message at a time, in order; it may make any
 * call, drawing and closing windows included.
 *   CREATE   first message after SetMsgPrcor; value: width << 32 | height
 *   PAINT    right after CREATE: draw the window's contents; value: 0
 *   MOUSEMOVE, MOUSEDOWN, MOUSEUP (left button), RCLICK (right button on a
 *            window without a menu); value: x << 32 | y
 *   KEY      a key was typed; value: its character code, or NAPI_KEY_ below
 *   KEYDOWN, KEYUP  a key went down (again while held) or up; value: the
 *            key's number: the character it types without Shift ('a', '1',
 *            ' '), 13 Enter, 9 Tab, 8 Backspace, 27 Escape, 127 Delete, or
 *            NAPI_KEY_ below. KEYDOWN comes before the key's KEY message
 *   BUTTON   a button was clicked; value: its CRLid
 *   MENU     a right-button menu entry was chosen; value: its CRLid
 *   CLOSE    the user closes the window; it is closed when the processor
 *            returns; value: 0
 *   RBUTTONUP (right), MBUTTONDOWN, MBUTTONUP (middle button); value: x << 32 | y */
enum {
    NAPI_MSG_CREATE = 1,
    NAPI_MSG_PAINT = 2,
    NAPI_MSG_MOUSEMOVE = 3,
    NAPI_MSG_MOUSEDOWN = 4,
    NAPI_MSG_MOUSEUP = 5,
    NAPI_MSG_RCLICK = 6,
    NAPI_MSG_KEY = 7,
    NAPI_MSG_BUTTON = 8,
    NAPI_MSG_MENU = 9,
    NAPI_MSG_CLOSE = 10,
    NAPI_MSG_KEYDOWN = 11,
    NAPI_MSG_KEYUP = 12,
    NAPI_MSG_RBUTTONUP = 13,
    NAPI_MSG_MBUTTONDOWN = 14,
    NAPI_MSG_MBUTTONUP = 15
};

/* Keys that type no character. Enter, Tab, Backspace and Escape come as
 * 13, 9, 8 and 27, Delete as 127. The arrows come in KEY messages too; the
 * others only in KEYDOWN and KEYUP (either Shift, Ctrl or Alt key is one
 * number; the function keys are NAPI_KEY_F1 + 0 to 11). */
enum {
    NAPI_KEY_LEFT = 0x110001,
    NAPI_KEY_RIGHT = 0x110002,
    NAPI_KEY_UP = 0x110003,
    NAPI_KEY_DOWN = 0x110004,
    NAPI_KEY_SHIFT = 0x110005,
    NAPI_KEY_CTRL = 0x110006,
    NAPI_KEY_ALT = 0x110007,
    NAPI_KEY_HOME = 0x110008,
    NAPI_KEY_END = 0x110009,
    NAPI_KEY_PAGEUP = 0x11000A,
    NAPI_KEY_PAGEDOWN = 0x11000B,
    NAPI_KEY_INSERT = 0x11000C,
    NAPI_KEY_F1 = 0x110011
};

/* Failure results of the window services. */
enum {
    NAPI_WIN_OK = 0,
    NAPI_WIN_BAD_HANDLE = -1,   /* no open window has this handle */
    NAPI_WIN_BAD_ARGUMENT = -2, /* null pointer, zero or too large a size, unknown id */
    NAPI_WIN_NO_FILE = -3,      /* the path names no readable file */
    NAPI_WIN_BAD_FORMAT = -4,   /* picture, SVG document or graphic name not understood */
    NAPI_WIN_NO_MEMORY = -5     /* too many windows, buttons or entries, or too large */
};

/* Windows. */
void napi_CreateWindow(HDLE* handle, NWINDOW* nwin);
void napi_SetWindowTitle(HDLE handle, WSTR str);
void napi_CloseWindow(HDLE handle);
void napi_SetIcon(HDLE handle, WSTR path);
void napi_GetWindowSize(HDLE handle, UINT64* width, UINT64* height);
void SetMsgPrcor(HDLE handle, MsgPrcor func);
/* Drawing goes to the window's pixels; a refresh shows them. */
void napi_RefreshWindow(HDLE handle);
void napi_RefreshPartWindow(HDLE handle, UINT32 x1, UINT32 y1, UINT32 x2, UINT32 y2);

/* Drawing. Rectangles and lines include both corners. Text is UTF-8 in any
 * script (the installed fonts, shaped, right-to-left where it is so) at `size`
 * pixels high (DejaVu Sans's tallest letter to its lowest descender) with
 * (x, y) the top left of its line; DrawSWText draws at size 10. DrawSvg scales the document
 * to `width`, DrawFA draws the named Font Awesome graphic ("home" or
 * "fa-home") in a width-by-width square; both return the drawn height, and with
 * enableTrans false first fill their rectangle white. Pictures (BMP, PNG,
 * JPEG, GIF and PNM, for all three calls) are scaled into width by height; a
 * width or height of 0 keeps the picture's own. */
void napi_DrawPoint(HDLE handle, UINT32 x, UINT32 y, UINT32 color);
void napi_DrawLine(HDLE handle, UINT32 x1, UINT32 y1, UINT32 x2, UINT32 y2, UINT32 color);
void napi_DrawRect(HDLE handle, UINT32 x1, UINT32 y1, UINT32 x2, UINT32 y2, UINT32 color, bool fill);
void napi_DrawText(HDLE handle, UINT32 x, UINT32 y, WSTR str, UINT32 size, UINT32 color);
void napi_DrawTextl(HDLE handle, UINT32 x, UINT32 y, WSTR str, UINT32 size, UINT32 color, UINT32* width);
void napi_DrawSWText(HDLE handle, UINT32 x, UINT32 y, WSTR str, UINT32 color);
UINT64 napi_CalcTextWidth(WSTR str, UINT32 size);
INT32 napi_DrawSvg(HDLE handle, UINT32 x, UINT32 y, UINT32 width, WSTR svgText, bool enableTrans);
INT32 napi_DrawFA(HDLE handle, UINT32 x, UINT32 y, UINT32 width, char* name, bool enableTrans);
void napi_DrawBMP(HDLE handle, UINT32 x, UINT32 y, UINT32 width, UINT32 height, WSTR path);
void napi_DrawPNG(HDLE handle, UINT32 x, UINT32 y, UINT32 width, UINT32 height, WSTR path);
void napi_DrawPicture(HDLE handle, UINT32 x, UINT32 y, UINT32 width, UINT32 height, WSTR path);
void napi_GetPicSize(UINT32* width, UINT32* height, WSTR path);

/* Pixel buffers: row by row from the top, left to right in each row,
 * width * height pixels. ReadBufferA stores 4 bytes (NCOLORA) per pixel
 * although its buffer is declared NCOLOR. WriteBufferA blends by alpha. */
void napi_ReadBuffer(HDLE handle, UINT32 x, UINT32 y, UINT32 width, UINT32 height, NCOLOR* buffer);
void napi_WriteBuffer(HDLE handle, UINT32 x, UINT32 y, UINT32 width, UINT32 height, NCOLOR* buffer);
void napi_ReadBufferA(HDLE handle, UINT32 x, UINT32 y, UINT32 width, UINT32 height, NCOLOR* buffer);
void napi_WriteBufferA(HDLE handle, UINT32 x, UINT32 y, UINT32 width, UINT32 height, NCOLORA* buffer);

/* Buttons (two styles) and the right-button menu are drawn by the kernel on
 * top of the window's pixels; a click reaches the processor as NAPI_MSG_BUTTON
 * or NAPI_MSG_MENU with the CRLid. A second button with the same CRLid
 * replaces the first. */
void napi_Button(HDLE handle, UINT64 CRLid, UINT64 x, UINT64 y, WSTR text);
void napi_ButtonEmp(HDLE handle, UINT64 CRLid, UINT64 x, UINT64 y, WSTR text);
void napi_DeleteButton(HDLE handle, UINT64 CRLid);
void napi_RegisterRightButtonMenu(HDLE handle, RightMenuItem* items, UINT64 count);
void napi_DeleteRightButtonMenu(HDLE handle);

NAPI_EXTERN_C_END

#endif
