/* System-call numbers: the contract between the runtime and the kernel.
 * The runtime issues these through enter_syscall; norvane-run services them. */
#ifndef NORVANE_SYSNO_H
#define NORVANE_SYSNO_H

enum {
    /* Linux numbers, with their Linux x86-64 meanings. */
    SYS_CLOSE = 3,
    SYS_OPEN = 2,
    SYS_STAT = 4,
    SYS_FSTAT = 5,
    SYS_LSTAT = 6,
    SYS_POLL = 7,
    SYS_LSEEK = 8,
    SYS_MMAP = 9,
    SYS_MPROTECT = 10,
    SYS_MUNMAP = 11,
    SYS_IOCTL = 16,
    SYS_READV = 19,
    SYS_WRITEV = 20,
    SYS_SELECT = 23,
    SYS_MREMAP = 25,
    SYS_MINCORE = 27,
    SYS_EXIT = 60,
    SYS_FTRUNCATE = 77,
    SYS_GETDENTS = 78,
    SYS_MKDIR = 83,
    SYS_CHMOD = 90,
    SYS_FCHMOD = 91,
    SYS_OPENAT = 257,
    SYS_MKDIRAT = 258,
    SYS_NEWFSTATAT = 262,
    SYS_PSELECT6 = 270,

    /* Console start. */
    SYS_WAITREADY = 3801,

    /* Console and serial output. */
    SYS_OUTPUT = 7381,
    SYS_INPUT = 7382,
    SYS_GETCH = 7383,
    SYS_ENDLINE = 7384,
    SYS_PRINTLINE = 7385,
    SYS_OUTPUTREST = 7386,
    SYS_OUTPUTSERIAL = 7427,

    /* Native files. */
    SYS_OPENFILE = 7387,
    SYS_CLOSEFILE = 7388,
    SYS_SEARCHFILE = 7416,
    SYS_CREATEFILE = 7420,
    SYS_DELETEFILE = 7421,
    SYS_RENAMEFILE = 7422,
    SYS_READFILE = 7423,
    SYS_WRITEFILE = 7424,
    SYS_MAKEDIR = 7425,
    SYS_REMOVEDIR = 7444,

    /* Processes, system information, memory. */
    SYS_FORK = 7389,
    SYS_EXECVE = 7390,
    SYS_GETSYSTEMVERSION = 7391,
    SYS_GETTIME = 7412,
    SYS_GETCURRENTUSER = 7413,
    SYS_BROKEN = 7428,
    SYS_SENDAPPMESSAGE = 7429,
    SYS_SLEEP = 7430,
    SYS_GETTIMEX = 7433,
    SYS_GETCPUMODEL = 7434,
    SYS_GETMEMORYSIZE = 7435,
    SYS_RUN = 7439,
    SYS_MAPMEMORY = 7443,
    SYS_FLUSHTIME = 7445,
    SYS_GETTASKLIST = 7448,
    SYS_KILLPROCESS = 7449,
    SYS_RUNARGS = 7450,

    /* Windows, drawing, controls. */
    SYS_CREATEWINDOW = 7392,
    SYS_SETWINDOWTITLE = 7393,
    SYS_CLOSEWINDOW = 7394,
    SYS_SETICON = 7395,
    SYS_DRAWPOINT = 7396,
    SYS_DRAWLINE = 7397,
    SYS_DRAWRECT = 7398,
    SYS_FILLRECT = 7399,
    SYS_DRAWTEXT = 7402,
    SYS_DRAWBMP = 7403,
    SYS_DRAWPNG = 7404,
    SYS_SETMSGPRCOR = 7405,
    SYS_READBUFFER = 7406,
    SYS_WRITEBUFFER = 7407,
    SYS_WRITEBUFFERA = 7408,
    SYS_REFRESHWINDOW = 7409,
    SYS_BUTTON = 7410,
    SYS_BUTTONEMP = 7411,
    SYS_DRAWTEXTL = 7414,
    SYS_DRAWSWTEXT = 7415,
    SYS_READBUFFERA = 7417,
    SYS_DRAWPICTURE = 7419,
    SYS_GETWINDOWSIZE = 7426,
    SYS_CALCTEXTWIDTH = 7431,
    SYS_DELETEBUTTON = 7432,
    SYS_REGISTERRIGHTMENU = 7436,
    SYS_DELETERIGHTMENU = 7437,
    SYS_REFRESHPARTWINDOW = 7438,
    SYS_GETPICSIZE = 7440,
    SYS_DRAWSVG = 7446,
    SYS_DRAWFA = 7447,

    /* norvane-run's own: how it runs the program (for tests and tools), and
     * the standard C library's signal to the program itself (abort). */
    SYS_GATEMODE = 7990,
    SYS_RAISE = 7991,
};

/* The console start executes the system shell with this argument; the kernel
 * recognises the pair as the terminal's stand-in. */
#define NAPI_SHELL_PATH "/apps/system/shell.elf"
#define NAPI_TERMINAL_MODE_ARG "-norvanesys-terminal-app-mode"

#endif
