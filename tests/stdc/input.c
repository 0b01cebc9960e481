/* Reads standard input to its end with getchar and fgets: counts lines and bytes. */
#include <stdio.h>

int main(void) {
    char line[256];
    int lines = 0, bytes = 0, c;
    while ((c = getchar()) != '\n' && c != EOF) bytes++;
    lines += c == '\n';
    while (fgets(line, sizeof line, stdin)) {
        lines++;
        for (char* p = line; *p; p++) bytes += *p != '\n';
    }
    printf("%d lines, %d bytes\n", lines, bytes);
    return 0;
}
