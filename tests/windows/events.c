/* Message delivery: prints each message its processor gets, one line each,
 * until the window is closed. Driven by tests/windows/events.txt. */
#include <termcalls.h>
#include <wincalls.h>

/* Written by main through CreateWindow before the processor is installed; the processor compares
   every message's handle with it. */
static HDLE win;
/* The processor sets this and main's loop polls it; volatile makes each loop pass read it again. */
static volatile int closed;
/* The right-click menu ids, which come back as the value of NAPI_MSG_MENU. */
static RightMenuItem menu[3] = {{101, "First"}, {102, "Second"}, {103, "Third"}};

/* Position messages pack x in the high 32 bits of value and y in the low 32; create packs width
   and height the same way. */
static void processor(UINT64 msg, UINT64 handle, UINT64 value) {
    /* A wrong handle is reported, but the message is still handled below. */
    if (handle != win) napi_Printf("wrong handle %d\n", (int)handle);
    switch (msg) {
    case NAPI_MSG_CREATE: napi_Printf("create %dx%d\n", (int)(value >> 32), (int)(UINT32)value); break;
    case NAPI_MSG_PAINT:
        napi_DrawRect(handle, 0, 0, 399, 299, toRGB(240, 240, 255), true);
        napi_RefreshWindow(handle);
        napi_Printf("paint\n");
        break;
    case NAPI_MSG_MOUSEMOVE: napi_Printf("move %d,%d\n", (int)(value >> 32), (int)(UINT32)value); break;
    case NAPI_MSG_MOUSEDOWN: napi_Printf("down %d,%d\n", (int)(value >> 32), (int)(UINT32)value); break;
    case NAPI_MSG_MOUSEUP: napi_Printf("up %d,%d\n", (int)(value >> 32), (int)(UINT32)value); break;
    case NAPI_MSG_RCLICK: napi_Printf("rclick %d,%d\n", (int)(value >> 32), (int)(UINT32)value); break;
    case NAPI_MSG_KEY: napi_Printf("key %d\n", (int)value); break;
    /* Key-down and key-up codes print in hex, while NAPI_MSG_KEY prints in decimal. */
    case NAPI_MSG_KEYDOWN: napi_Printf("keydown %x\n", (int)value); break;
    case NAPI_MSG_KEYUP: napi_Printf("keyup %x\n", (int)value); break;
    case NAPI_MSG_RBUTTONUP: napi_Printf("rup %d,%d\n", (int)(value >> 32), (int)(UINT32)value); break;
    case NAPI_MSG_MBUTTONDOWN: napi_Printf("mdown %d,%d\n", (int)(value >> 32), (int)(UINT32)value); break;
    case NAPI_MSG_MBUTTONUP: napi_Printf("mup %d,%d\n", (int)(value >> 32), (int)(UINT32)value); break;
    case NAPI_MSG_BUTTON:
        napi_Printf("button %d\n", (int)value);
        if (value == 7) napi_DeleteButton(handle, 7); /* the next click there is a plain click */
        break;
    case NAPI_MSG_MENU:
        napi_Printf("menu %d\n", (int)value);
        napi_DeleteRightButtonMenu(handle); /* the next right click is a plain one */
        break;
    case NAPI_MSG_CLOSE:
        napi_Printf("close\n");
        closed = 1;
        break;
    /* Any message number not listed is printed, so an unexpected kind shows in the output. */
    default: napi_Printf("unknown message %d\n", (int)msg);
    }
}

int main(void) {
    NWINDOW nw = {400, 300, "Events", 0};
    napi_CreateWindow(&win, &nw);
    /* Ids 7 and 8 come back as NAPI_MSG_BUTTON values, and only 7 is deleted on its click. */
    napi_Button(win, 7, 10, 10, "Delete me");
    napi_ButtonEmp(win, 8, 150, 10, "Emphasised");
    napi_RegisterRightButtonMenu(win, menu, 3);
    SetMsgPrcor(win, processor);
    while (!closed) napi_Sleep(10);
    /* It is printed only after the loop ends, so it follows "close" in the output. */
    napi_Printf("main done\n");
    return 0;
}
