/* Calls whose numbers the trace shows by name: open flags and mode, ioctl
 * requests, memory protections and mapping flags. */
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termcalls.h>
#include <unistd.h>

int main(void) {
    int fd = open("/names.txt", O_WRONLY | O_CREAT | O_TRUNC, 0640);
    if (fd >= 0) close(fd);
    struct winsize ws;
    ioctl(1, TIOCGWINSZ, &ws);
    void* p = mmap(0, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) munmap(p, 4096);
    napi_Printf("done\n");
    return 0;
}
