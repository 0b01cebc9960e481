/* Calls every window wrapper once (a few twice) with made-up handles and
 * addresses; run with every window call answered by --answer, so nothing is
 * dereferenced. tests/windows/marshal.py holds the raw trace line each call
 * must produce, in this order. The results of the calls that return one are
 * checked here. */
#include <wincalls.h>

#include "check.h"

#define P(v) ((void*)(uint64_t)(v))

int main(void) {
    /* A bool argument whose byte is 0x80: only its test against zero counts. */
    void (*rect8)(HDLE, UINT32, UINT32, UINT32, UINT32, UINT32, UINT8) = (void*)napi_DrawRect;
    INT32 (*svg8)(HDLE, UINT32, UINT32, UINT32, WSTR, UINT8) = (void*)napi_DrawSvg;
    INT32 (*fa8)(HDLE, UINT32, UINT32, UINT32, char*, UINT8) = (void*)napi_DrawFA;

    napi_CreateWindow(P(0x1000), P(0x2000));
    napi_SetWindowTitle(5, P(0x3000));
    napi_CloseWindow(5);
    napi_SetIcon(5, P(0x3000));
    napi_GetWindowSize(5, P(0x1008), P(0x1010));
    SetMsgPrcor(5, (MsgPrcor)P(0x4000));
    napi_RefreshWindow(5);
    napi_RefreshPartWindow(5, 1, 2, 0xFFFFFFFF, 4);
    napi_CreateWindow(P(0), P(0));
    napi_CloseWindow(0);

    napi_DrawPoint(5, 1, 2, 0x11223344);
    napi_DrawLine(5, 1, 2, 3, 4, 0xFFFFFFFF);
    napi_DrawRect(5, 1, 2, 3, 4, 0xFF, false);
    napi_DrawRect(5, 1, 2, 3, 4, 0xFF, true);
    rect8(5, 1, 2, 3, 4, 0xFF, 0x80);
    napi_DrawText(5, 1, 2, P(0x3000), 16, 0xFF);
    napi_DrawTextl(5, 1, 2, P(0x3000), 16, 0xFF, P(0x1018));
    napi_DrawTextl(5, 0xFFFFFFFF, 0, P(0x3000), 16, 0xFF, P(0x1018));
    napi_DrawSWText(5, 10, 0, P(0x3000), 0xFF);
    napi_DrawSWText(5, 11, 1, P(0x3000), 0xFF);
    napi_DrawSWText(5, 12, 2, P(0x3000), 0xFF);
    napi_DrawSWText(5, 13, 3, P(0x3000), 0xFF);
    check_u64("CalcTextWidth passes the full result", napi_CalcTextWidth(P(0x3000), 12), 0x123456789ULL);
    check_u64("DrawSvg result -1", (uint64_t)(int64_t)svg8(5, 1, 2, 30, P(0x3000), 0x80), (uint64_t)-1);
    check_u64("DrawSvg result 0x100000005", (uint64_t)(int64_t)napi_DrawSvg(5, 1, 2, 30, P(0x3000), false), 5);
    check_u64("DrawFA result -2", (uint64_t)(int64_t)fa8(5, 1, 2, 30, P(0x3000), 0x80), (uint64_t)-2);
    check_u64("DrawFA result 0x1ffffffff", (uint64_t)(int64_t)napi_DrawFA(5, 1, 2, 30, P(0x3000), false), (uint64_t)-1);
    napi_DrawBMP(5, 1, 2, 3, 4, P(0x3000));
    napi_DrawPNG(5, 1, 2, 3, 4, P(0x3000));
    napi_DrawPicture(5, 1, 2, 3, 4, P(0x3000));
    napi_GetPicSize(P(0x1020), P(0x1024), P(0x3000));

    napi_ReadBuffer(5, 1, 2, 3, 4, P(0x5000));
    napi_WriteBuffer(5, 1, 2, 3, 4, P(0x5000));
    napi_ReadBufferA(5, 1, 2, 3, 4, P(0x5000));
    napi_WriteBufferA(5, 1, 2, 3, 4, P(0x5000));
    napi_Button(5, 7, 10, 20, P(0x3000));
    napi_ButtonEmp(5, 0xFFFFFFFFFFFFFFFFULL, 0x100000000ULL, 20, P(0x3000));
    napi_DeleteButton(5, 7);
    napi_RegisterRightButtonMenu(5, P(0x6000), 3);
    napi_RegisterRightButtonMenu(5, P(0x6000), 0);
    napi_DeleteRightButtonMenu(5);

    /* Records as the kernel reads them: strides and field offsets in arrays. */
    {
        NCOLOR c[2];
        NCOLORA ca[2];
        RightMenuItem m[2];
        NWINDOW w;
        check_u64("NCOLOR stride", (uint64_t)((char*)&c[1] - (char*)&c[0]), 3);
        check_u64("NCOLOR[1].Blue", (uint64_t)((char*)&c[1].Blue - (char*)c), 5);
        check_u64("NCOLORA stride", (uint64_t)((char*)&ca[1] - (char*)&ca[0]), 4);
        check_u64("NCOLORA[1].Alpha", (uint64_t)((char*)&ca[1].Alpha - (char*)ca), 7);
        check_u64("RightMenuItem stride", (uint64_t)((char*)&m[1] - (char*)&m[0]), 16);
        check_u64("RightMenuItem[1].text", (uint64_t)((char*)&m[1].text - (char*)m), 24);
        check_u64("NWINDOW size", sizeof w, 24);
        check_u64("NWINDOW.sets", (uint64_t)((char*)&w.sets - (char*)&w), 16);
    }
    return check_done();
}
