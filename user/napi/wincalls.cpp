// The native window interface: one system call per function.
#include <sysgate.h>
#include <wincalls.h>

// A bool argument's byte as the caller left it, tested against zero. The
// compiler trusts a bool to hold exactly 0 or 1 and would pass any other byte
// on unchanged; the empty asm hides the value so the test is really made.
static inline uint64_t flag(bool b) {
    uint32_t v = b;
    __asm__("" : "+r"(v));
    return (uint8_t)v != 0;
}

// Windows.
extern "C" void napi_CreateWindow(HDLE* handle, NWINDOW* nwin) { __nsys(SYS_CREATEWINDOW, handle, nwin); }
extern "C" void napi_SetWindowTitle(HDLE handle, WSTR str) { __nsys(SYS_SETWINDOWTITLE, handle, str); }
extern "C" void napi_CloseWindow(HDLE handle) { __nsys(SYS_CLOSEWINDOW, handle); }
extern "C" void napi_SetIcon(HDLE handle, WSTR path) { __nsys(SYS_SETICON, handle, path); }
extern "C" void napi_GetWindowSize(HDLE handle, UINT64* width, UINT64* height) {
    __nsys(SYS_GETWINDOWSIZE, handle, width, height);
}
// norvane-run calls the processor from its input thread: from here on the
// allocator locks (the flag is set before the call that lets the thread in).
extern "C" int __nrt_threads;
extern "C" void SetMsgPrcor(HDLE handle, MsgPrcor func) {
    __atomic_store_n(&__nrt_threads, 1, __ATOMIC_SEQ_CST);
    __nsys(SYS_SETMSGPRCOR, handle, func);
}
extern "C" void napi_RefreshWindow(HDLE handle) { __nsys(SYS_REFRESHWINDOW, handle); }
extern "C" void napi_RefreshPartWindow(HDLE handle, UINT32 x1, UINT32 y1, UINT32 x2, UINT32 y2) {
    __nsys(SYS_REFRESHPARTWINDOW, handle, x1, y1, x2, y2);
}

// Drawing.
extern "C" void napi_DrawPoint(HDLE handle, UINT32 x, UINT32 y, UINT32 color) {
    __nsys(SYS_DRAWPOINT, handle, x, y, color);
}
extern "C" void napi_DrawLine(HDLE handle, UINT32 x1, UINT32 y1, UINT32 x2, UINT32 y2, UINT32 color) {
    __nsys(SYS_DRAWLINE, handle, x1, y1, x2, y2, color);
}

// The flag chooses the call; it is not passed.
extern "C" void napi_DrawRect(HDLE handle, UINT32 x1, UINT32 y1, UINT32 x2, UINT32 y2, UINT32 color, bool fill) {
    __nsys(flag(fill) ? SYS_FILLRECT : SYS_DRAWRECT, handle, x1, y1, x2, y2, color);
}

extern "C" void napi_DrawText(HDLE handle, UINT32 x, UINT32 y, WSTR str, UINT32 size, UINT32 color) {
    __nsys(SYS_DRAWTEXT, handle, x, y, str, size, color);
}

// x and y share one argument (x in the upper half) to leave arg6 for the width.
extern "C" void napi_DrawTextl(HDLE handle, UINT32 x, UINT32 y, WSTR str, UINT32 size, UINT32 color, UINT32* width) {
    __nsys(SYS_DRAWTEXTL, handle, (uint64_t)x << 32 | y, str, size, color, width);
}

// Fixed size 10; the line is raised by 2 pixels, but never above row 0.
extern "C" void napi_DrawSWText(HDLE handle, UINT32 x, UINT32 y, WSTR str, UINT32 color) {
    __nsys(SYS_DRAWSWTEXT, handle, x, y >= 2 ? y - 2 : y, str, 10, color);
}

extern "C" UINT64 napi_CalcTextWidth(WSTR str, UINT32 size) { return __nsys(SYS_CALCTEXTWIDTH, str, size); }

// The flag goes as exactly 1 or 0; the result is the low 32 bits.
extern "C" INT32 napi_DrawSvg(HDLE handle, UINT32 x, UINT32 y, UINT32 width, WSTR svgText, bool enableTrans) {
    return (INT32)__nsys(SYS_DRAWSVG, handle, x, y, width, svgText, flag(enableTrans));
}
extern "C" INT32 napi_DrawFA(HDLE handle, UINT32 x, UINT32 y, UINT32 width, char* name, bool enableTrans) {
    return (INT32)__nsys(SYS_DRAWFA, handle, x, y, width, name, flag(enableTrans));
}

extern "C" void napi_DrawBMP(HDLE handle, UINT32 x, UINT32 y, UINT32 width, UINT32 height, WSTR path) {
    __nsys(SYS_DRAWBMP, handle, x, y, width, height, path);
}
extern "C" void napi_DrawPNG(HDLE handle, UINT32 x, UINT32 y, UINT32 width, UINT32 height, WSTR path) {
    __nsys(SYS_DRAWPNG, handle, x, y, width, height, path);
}
extern "C" void napi_DrawPicture(HDLE handle, UINT32 x, UINT32 y, UINT32 width, UINT32 height, WSTR path) {
    __nsys(SYS_DRAWPICTURE, handle, x, y, width, height, path);
}
extern "C" void napi_GetPicSize(UINT32* width, UINT32* height, WSTR path) {
    __nsys(SYS_GETPICSIZE, width, height, path);
}

// Pixel buffers.
extern "C" void napi_ReadBuffer(HDLE handle, UINT32 x, UINT32 y, UINT32 width, UINT32 height, NCOLOR* buffer) {
    __nsys(SYS_READBUFFER, handle, x, y, width, height, buffer);
}
extern "C" void napi_WriteBuffer(HDLE handle, UINT32 x, UINT32 y, UINT32 width, UINT32 height, NCOLOR* buffer) {
    __nsys(SYS_WRITEBUFFER, handle, x, y, width, height, buffer);
}
extern "C" void napi_ReadBufferA(HDLE handle, UINT32 x, UINT32 y, UINT32 width, UINT32 height, NCOLOR* buffer) {
    __nsys(SYS_READBUFFERA, handle, x, y, width, height, buffer);
}
extern "C" void napi_WriteBufferA(HDLE handle, UINT32 x, UINT32 y, UINT32 width, UINT32 height, NCOLORA* buffer) {
    __nsys(SYS_WRITEBUFFERA, handle, x, y, width, height, buffer);
}

// Buttons take the identifier before the position but pass it after.
extern "C" void napi_Button(HDLE handle, UINT64 CRLid, UINT64 x, UINT64 y, WSTR text) {
    __nsys(SYS_BUTTON, handle, x, y, CRLid, text);
}
extern "C" void napi_ButtonEmp(HDLE handle, UINT64 CRLid, UINT64 x, UINT64 y, WSTR text) {
    __nsys(SYS_BUTTONEMP, handle, x, y, CRLid, text);
}
extern "C" void napi_DeleteButton(HDLE handle, UINT64 CRLid) { __nsys(SYS_DELETEBUTTON, handle, CRLid); }

// Right-button menus.
extern "C" void napi_RegisterRightButtonMenu(HDLE handle, RightMenuItem* items, UINT64 count) {
    __nsys(SYS_REGISTERRIGHTMENU, handle, items, count);
}
extern "C" void napi_DeleteRightButtonMenu(HDLE handle) { __nsys(SYS_DELETERIGHTMENU, handle); }
