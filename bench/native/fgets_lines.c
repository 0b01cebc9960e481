/* Reads standard input line by line with fgets until its end; prints the count. */
#include <stdio.h>

int main(void) {
    char line[1024];
    int n = 0;
    while (fgets(line, sizeof line, stdin)) n++;
    printf("%d\n", n);
    return 0;
}
