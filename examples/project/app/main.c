/* textstat-cli FILE...: prints the lines, words and bytes of each file. */
#include <termcalls.h>
#include <textstat.h>

int main(int argc, char** argv) {
    /* A file that cannot be opened sets status to 1, but the remaining files are still counted. */
    int status = 0;
    if (argc < 2) {
        napi_Output((WSTR) "usage: textstat-cli FILE...\n");
        return 2;
    }
    for (int i = 1; i < argc; i++) {
        NFILE* file = napi_OpenFile(argv[i]);
        if (!file) {
            napi_Printf((WSTR) "textstat-cli: cannot read %s\n", argv[i]);
            status = 1;
            continue;
        }
        TextStats s = textstat_count(file->buffer, file->length);
        /* Closed before printing, because only the counts in s are needed from here on. */
        napi_CloseFile(file);
        napi_Printf((WSTR) "%lu lines, %lu words, %lu bytes: %s\n", (unsigned long)s.lines, (unsigned long)s.words,
                    (unsigned long)s.bytes, argv[i]);
    }
    return status;
}
