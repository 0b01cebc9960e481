/* What each window function passes to the kernel and what it makes of the
 * result: a marshal table (tests/common/marshal.h) of every window wrapper,
 * a few twice, with made-up handles and addresses. Every window call is
 * answered by marshal.answers, so nothing is dereferenced. */
#include <wincalls.h>
#include "../common/marshal.h"

/* Turns plain numbers into pointers so the rows can expect exact argument values such as 0x3000. */
#define V(v) ((void*)(uint64_t)(v))
/* An all-ones 64-bit value; it must reach the kernel whole, not cut to 32 bits. */
#define M 0xFFFFFFFFFFFFFFFFULL

/* A bool argument whose byte is 0x80: only its test against zero counts. */
typedef void (*Rect8)(HDLE, UINT32, UINT32, UINT32, UINT32, UINT32, UINT8);
/* Same 0x80-byte trick as Rect8, for DrawSvg and DrawFA. Their rows expect exactly 1 to be passed,
   not 0x80. */
typedef INT32 (*Svg8)(HDLE, UINT32, UINT32, UINT32, WSTR, UINT8);
typedef INT32 (*Fa8)(HDLE, UINT32, UINT32, UINT32, char*, UINT8);

/* Each DO or RUN line defines a case that the rows refer to by name. The RUN cases are the ones
   whose rows expect a non-zero result. */
DO(create, napi_CreateWindow(V(0x1000), V(0x2000)))
DO(title, napi_SetWindowTitle(5, V(0x3000)))
DO(close5, napi_CloseWindow(5))
DO(icon, napi_SetIcon(5, V(0x3000)))
DO(size, napi_GetWindowSize(5, V(0x1008), V(0x1010)))
DO(processor, SetMsgPrcor(5, (MsgPrcor)V(0x4000)))
DO(refresh, napi_RefreshWindow(5))
DO(refresh_part, napi_RefreshPartWindow(5, 1, 2, 0xFFFFFFFF, 4))
DO(create_null, napi_CreateWindow(V(0), V(0)))
DO(close0, napi_CloseWindow(0))
DO(point, napi_DrawPoint(5, 1, 2, 0x11223344))
DO(line, napi_DrawLine(5, 1, 2, 3, 4, 0xFFFFFFFF))
DO(rect, napi_DrawRect(5, 1, 2, 3, 4, 0xFF, false))
DO(rect_fill, napi_DrawRect(5, 1, 2, 3, 4, 0xFF, true))
DO(rect_80, ((Rect8)(void*)napi_DrawRect)(5, 1, 2, 3, 4, 0xFF, 0x80))
DO(text, napi_DrawText(5, 1, 2, V(0x3000), 16, 0xFF))
DO(textl, napi_DrawTextl(5, 1, 2, V(0x3000), 16, 0xFF, V(0x1018)))
DO(textl_wide, napi_DrawTextl(5, 0xFFFFFFFF, 0, V(0x3000), 16, 0xFF, V(0x1018)))
DO(swtext0, napi_DrawSWText(5, 10, 0, V(0x3000), 0xFF))
DO(swtext1, napi_DrawSWText(5, 11, 1, V(0x3000), 0xFF))
DO(swtext2, napi_DrawSWText(5, 12, 2, V(0x3000), 0xFF))
DO(swtext3, napi_DrawSWText(5, 13, 3, V(0x3000), 0xFF))
RUN(text_width, napi_CalcTextWidth(V(0x3000), 12))
RUN(svg_80, ((Svg8)(void*)napi_DrawSvg)(5, 1, 2, 30, V(0x3000), 0x80))
RUN(svg, napi_DrawSvg(5, 1, 2, 30, V(0x3000), false))
RUN(fa_80, ((Fa8)(void*)napi_DrawFA)(5, 1, 2, 30, V(0x3000), 0x80))
RUN(fa, napi_DrawFA(5, 1, 2, 30, V(0x3000), false))
DO(bmp, napi_DrawBMP(5, 1, 2, 3, 4, V(0x3000)))
DO(png, napi_DrawPNG(5, 1, 2, 3, 4, V(0x3000)))
DO(picture, napi_DrawPicture(5, 1, 2, 3, 4, V(0x3000)))
DO(pic_size, napi_GetPicSize(V(0x1020), V(0x1024), V(0x3000)))
DO(read_buffer, napi_ReadBuffer(5, 1, 2, 3, 4, V(0x5000)))
DO(write_buffer, napi_WriteBuffer(5, 1, 2, 3, 4, V(0x5000)))
DO(read_buffer_a, napi_ReadBufferA(5, 1, 2, 3, 4, V(0x5000)))
DO(write_buffer_a, napi_WriteBufferA(5, 1, 2, 3, 4, V(0x5000)))
DO(button, napi_Button(5, 7, 10, 20, V(0x3000)))
DO(button_emp, napi_ButtonEmp(5, M, 0x100000000ULL, 20, V(0x3000)))
DO(delete_button, napi_DeleteButton(5, 7))
DO(menu3, napi_RegisterRightButtonMenu(5, V(0x6000), 3))
DO(menu0, napi_RegisterRightButtonMenu(5, V(0x6000), 0))
DO(delete_menu, napi_DeleteRightButtonMenu(5))

static const struct row rows[] = {
    {"CreateWindow: handle address, then the record", create, {{SYS_CREATEWINDOW, {0x1000, 0x2000}}}, 0, NO_ERRNO},
    {"SetWindowTitle", title, {{SYS_SETWINDOWTITLE, {5, 0x3000}}}, 0, NO_ERRNO},
    {"CloseWindow: zeros after the handle", close5, {{SYS_CLOSEWINDOW, {5}}}, 0, NO_ERRNO},
    {"SetIcon", icon, {{SYS_SETICON, {5, 0x3000}}}, 0, NO_ERRNO},
    {"GetWindowSize: width address, then height", size, {{SYS_GETWINDOWSIZE, {5, 0x1008, 0x1010}}}, 0, NO_ERRNO},
    {"SetMsgPrcor", processor, {{SYS_SETMSGPRCOR, {5, 0x4000}}}, 0, NO_ERRNO},
    {"RefreshWindow: zeros after the handle", refresh, {{SYS_REFRESHWINDOW, {5}}}, 0, NO_ERRNO},
    {"RefreshPartWindow: 0xFFFFFFFF zero-extended", refresh_part, {{SYS_REFRESHPARTWINDOW, {5, 1, 2, 0xFFFFFFFF, 4}}}, 0, NO_ERRNO},
    {"CreateWindow with null pointers still calls", create_null, {{SYS_CREATEWINDOW}}, 0, NO_ERRNO},
    {"CloseWindow with handle 0 still calls", close0, {{SYS_CLOSEWINDOW}}, 0, NO_ERRNO},
    {"DrawPoint", point, {{SYS_DRAWPOINT, {5, 1, 2, 0x11223344}}}, 0, NO_ERRNO},
    {"DrawLine: colour 0xFFFFFFFF zero-extended", line, {{SYS_DRAWLINE, {5, 1, 2, 3, 4, 0xFFFFFFFF}}}, 0, NO_ERRNO},
    {"DrawRect, fill false: no flag passed", rect, {{SYS_DRAWRECT, {5, 1, 2, 3, 4, 0xFF}}}, 0, NO_ERRNO},
    {"DrawRect, fill true", rect_fill, {{SYS_FILLRECT, {5, 1, 2, 3, 4, 0xFF}}}, 0, NO_ERRNO},
    {"DrawRect, fill byte 0x80", rect_80, {{SYS_FILLRECT, {5, 1, 2, 3, 4, 0xFF}}}, 0, NO_ERRNO},
    {"DrawText", text, {{SYS_DRAWTEXT, {5, 1, 2, 0x3000, 16, 0xFF}}}, 0, NO_ERRNO},
    {"DrawTextl: x=1, y=2 packed", textl, {{SYS_DRAWTEXTL, {5, 0x100000002, 0x3000, 16, 0xFF, 0x1018}}}, 0, NO_ERRNO},
    {"DrawTextl: x=0xFFFFFFFF, y=0 packed", textl_wide, {{SYS_DRAWTEXTL, {5, 0xFFFFFFFF00000000, 0x3000, 16, 0xFF, 0x1018}}}, 0, NO_ERRNO},
    {"DrawSWText y=0: y'=0, size 10", swtext0, {{SYS_DRAWSWTEXT, {5, 10, 0, 0x3000, 10, 0xFF}}}, 0, NO_ERRNO},
    {"DrawSWText y=1: y'=1", swtext1, {{SYS_DRAWSWTEXT, {5, 11, 1, 0x3000, 10, 0xFF}}}, 0, NO_ERRNO},
    {"DrawSWText y=2: y'=0", swtext2, {{SYS_DRAWSWTEXT, {5, 12, 0, 0x3000, 10, 0xFF}}}, 0, NO_ERRNO},
    {"DrawSWText y=3: y'=1", swtext3, {{SYS_DRAWSWTEXT, {5, 13, 1, 0x3000, 10, 0xFF}}}, 0, NO_ERRNO},
    {"CalcTextWidth passes the full result", text_width, {{SYS_CALCTEXTWIDTH, {0x3000, 12}}}, 0x123456789LL, NO_ERRNO},
    {"DrawSvg, byte 0x80: exactly 1; result -1", svg_80, {{SYS_DRAWSVG, {5, 1, 2, 30, 0x3000, 1}}}, -1, NO_ERRNO},
    {"DrawSvg, false: 0; result 0x100000005 is 5", svg, {{SYS_DRAWSVG, {5, 1, 2, 30, 0x3000, 0}}}, 5, NO_ERRNO},
    {"DrawFA, byte 0x80: exactly 1; result -2", fa_80, {{SYS_DRAWFA, {5, 1, 2, 30, 0x3000, 1}}}, -2, NO_ERRNO},
    {"DrawFA, false: 0; result 0x1ffffffff is -1", fa, {{SYS_DRAWFA, {5, 1, 2, 30, 0x3000, 0}}}, -1, NO_ERRNO},
    {"DrawBMP", bmp, {{SYS_DRAWBMP, {5, 1, 2, 3, 4, 0x3000}}}, 0, NO_ERRNO},
    {"DrawPNG", png, {{SYS_DRAWPNG, {5, 1, 2, 3, 4, 0x3000}}}, 0, NO_ERRNO},
    {"DrawPicture", picture, {{SYS_DRAWPICTURE, {5, 1, 2, 3, 4, 0x3000}}}, 0, NO_ERRNO},
    {"GetPicSize: the two addresses, then the path", pic_size, {{SYS_GETPICSIZE, {0x1020, 0x1024, 0x3000}}}, 0, NO_ERRNO},
    {"ReadBuffer", read_buffer, {{SYS_READBUFFER, {5, 1, 2, 3, 4, 0x5000}}}, 0, NO_ERRNO},
    {"WriteBuffer", write_buffer, {{SYS_WRITEBUFFER, {5, 1, 2, 3, 4, 0x5000}}}, 0, NO_ERRNO},
    {"ReadBufferA", read_buffer_a, {{SYS_READBUFFERA, {5, 1, 2, 3, 4, 0x5000}}}, 0, NO_ERRNO},
    {"WriteBufferA", write_buffer_a, {{SYS_WRITEBUFFERA, {5, 1, 2, 3, 4, 0x5000}}}, 0, NO_ERRNO},
    {"Button(id 7, 10, 20): x, y, then the id", button, {{SYS_BUTTON, {5, 10, 20, 7, 0x3000}}}, 0, NO_ERRNO},
    {"ButtonEmp: 64-bit id and x", button_emp, {{SYS_BUTTONEMP, {5, 0x100000000, 20, M, 0x3000}}}, 0, NO_ERRNO},
    {"DeleteButton: the id in arg2", delete_button, {{SYS_DELETEBUTTON, {5, 7}}}, 0, NO_ERRNO},
    {"RegisterRightButtonMenu", menu3, {{SYS_REGISTERRIGHTMENU, {5, 0x6000, 3}}}, 0, NO_ERRNO},
    {"RegisterRightButtonMenu, count 0 still calls", menu0, {{SYS_REGISTERRIGHTMENU, {5, 0x6000, 0}}}, 0, NO_ERRNO},
    {"DeleteRightButtonMenu", delete_menu, {{SYS_DELETERIGHTMENU, {5}}}, 0, NO_ERRNO},
};

int main(void) {
    marshal_begin("listed");
    /* The count comes from the array, so adding a row needs no other change. */
    marshal_rows(rows, sizeof rows / sizeof rows[0]);

    /* Records as the kernel reads them: strides and field offsets in arrays. */
    {
        NCOLOR c[2];
        NCOLORA ca[2];
        RightMenuItem m[2];
        NWINDOW w;
        /* NCOLOR is 3 packed bytes, so c[1].Blue sits at 3 + 2 = 5. */
        check_u64("NCOLOR stride", (uint64_t)((char*)&c[1] - (char*)&c[0]), 3);
        check_u64("NCOLOR[1].Blue", (uint64_t)((char*)&c[1].Blue - (char*)c), 5);
        /* NCOLORA is 4 bytes with Alpha last, so ca[1].Alpha sits at 4 + 3 = 7. */
        check_u64("NCOLORA stride", (uint64_t)((char*)&ca[1] - (char*)&ca[0]), 4);
        check_u64("NCOLORA[1].Alpha", (uint64_t)((char*)&ca[1].Alpha - (char*)ca), 7);
        /* RightMenuItem is 16 bytes with text at offset 8, so m[1].text sits at 16 + 8 = 24. */
        check_u64("RightMenuItem stride", (uint64_t)((char*)&m[1] - (char*)&m[0]), 16);
        check_u64("RightMenuItem[1].text", (uint64_t)((char*)&m[1].text - (char*)m), 24);
        /* NWINDOW is 24 bytes and its last field, sets, starts at 16. */
        check_u64("NWINDOW size", sizeof w, 24);
        check_u64("NWINDOW.sets", (uint64_t)((char*)&w.sets - (char*)&w), 16);
    }
    return check_done();
}
