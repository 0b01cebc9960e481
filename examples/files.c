/* Lists a folder and copies a file with the native file calls.
 *   files.elf FOLDER            list FOLDER
 *   files.elf FROM TO           copy the file FROM to TO (TO must not exist)
 * Paths are inside the Norvane root folder (norvane-run --root DIR). */
#include <liballoc/alloc.h>
#include <termcalls.h>

static int list(char* folder) {
    UINT32 count = 0;
    napi_SearchFile(folder, &count, 0); /* capacity 0: how many entries? */
    DirNode* nodes = (DirNode*)calloc(count ? count : 1, sizeof(DirNode));
    if (!nodes) {
        napi_Printf("files: out of memory\n");
        return 1;
    }
    UINT32 got = count;
    napi_SearchFile(folder, &got, nodes);
    if (got == 0 && count != 0) {
        napi_Printf("files: cannot list %s\n", folder);
        free(nodes);
        return 1;
    }
    static const char* kinds[] = {"other", "file", "folder", "link"};
    UINT32 i;
    for (i = 0; i < got; i++)
        napi_Printf("%-6s %10lu  %s\n", kinds[nodes[i].filetype < 4 ? nodes[i].filetype : 0], nodes[i].length,
                    nodes[i].filename);
    free(nodes);
    return 0;
}

static int copy(char* from, char* to) {
    NFILE* f = napi_OpenFile(from);
    if (!f) {
        napi_Printf("files: cannot open %s\n", from);
        return 1;
    }
    int status = 0;
    if ((int64_t)napi_CreateFile(to) < 0) {
        napi_Printf("files: cannot create %s (does it exist already?)\n", to);
        status = 1;
    } else if (napi_WriteFile(to, (char*)f->buffer, f->length, 0) != f->length) {
        napi_Printf("files: cannot write %s\n", to);
        napi_DeleteFile(to);
        status = 1;
    } else {
        napi_Printf("copied %lu bytes from %s to %s\n", f->length, from, to);
    }
    napi_CloseFile(f);
    return status;
}

int main(int argc, char** argv, char** envp) {
    if (argc == 2) return list(argv[1]);
    if (argc == 3) return copy(argv[1], argv[2]);
    napi_Printf("usage: files.elf FOLDER | files.elf FROM TO\n");
    return 2;
}
