/* napi_Printf against the engine driven through SerialWriter's handler (what
 * napi_Printf did character by character): random formats, some starting
 * with characters already waiting in the buffer. Each case prints twice,
 * each time followed by an end of line: first napi_Printf, then the
 * reference. The image compares the buffer and its index after both; the
 * checker compares the traced pieces (number and size) and the text. */
#include <termcalls.h>
#include <rtcore.h>
#include "../common/check.h"

static uint64_t seed = 0x9E3779B97F4A7C15ULL;
static uint64_t next(void) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
}

static char long_text[2601];
static const char* words[] = {"", "w", "word", long_text, 0};

static void reference(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vwprintf(&SerialWriter, fmt, ap);
    va_end(ap);
    if (serial_write_buffer_index != 0) {
        __nsys(SYS_OUTPUTREST, serial_write_buffer);
        serial_write_buffer_index = 0;
    }
}

static void waiting(int n) {
    int i;
    for (i = 0; i < n; i++) SerialWriter.handler(&SerialWriter, (char)('A' + i % 26));
}

static char state[1024];
static size_t state_index;

int main(void) {
    int i, j;
    for (i = 0; i < 2600; i++) long_text[i] = (char)('a' + i % 26);
    for (i = 0; i < 300 && !check_failures; i++) {
        char fmt[64];
        uint64_t a[8] = {0};
        size_t at = 0, n = 0;
        int d, directives = 1 + (int)(next() % 4);
        for (d = 0; d < directives; d++) {
            if (next() % 2) fmt[at++] = "xy-|"[next() % 4];
            fmt[at++] = '%';
            if (next() % 3 == 0) fmt[at++] = "-0+ #"[next() % 5];
            if (next() % 2) {
                fmt[at++] = '*';
                a[n++] = next() % 4 ? next() % 40 : next() % 3000;
            }
            fmt[at++] = "dxsscp%"[next() % 7];
            if (fmt[at - 1] == 's') a[n++] = (uint64_t)words[next() % 5];
            else if (fmt[at - 1] == 'c') a[n++] = 33 + next() % 94;
            else if (fmt[at - 1] != '%') a[n++] = next() >> (next() % 64);
        }
        fmt[at] = 0;
        int pending = next() % 4 == 0 ? (int)(next() % 1023) : 0;

        waiting(pending);
        napi_Printf(fmt, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
        for (j = 0; j < 1024; j++) state[j] = serial_write_buffer[j];
        state_index = serial_write_buffer_index;
        napi_EndLine();

        waiting(pending);
        reference(fmt, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
        for (j = 0; j < 1024 && state[j] == serial_write_buffer[j]; j++) {
        }
        check_u64("napi_Printf leaves the buffer as the handler did (first difference)", (uint64_t)j, 1024);
        check_u64("napi_Printf leaves the index as the handler did", state_index, serial_write_buffer_index);
        napi_EndLine();
    }
    return check_done();
}
