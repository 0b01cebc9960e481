/* The platform file that runs the portable doomgeneric source as a Norvane
 * window program (built with trelk-std-cc --window) and, from the same file,
 * natively (built with the host's compiler), with the same logic:
 *
 *   -nowindow        no window: each frame is made and then left (the game alone)
 *   -stopat T        stop after the frame of game tic T is drawn: on Norvane
 *                    that frame is what the window shows at exit (--screenshot);
 *                    natively it goes to -frameout FILE as a binary PPM
 *
 * Each frame is converted to NCOLOR (R, G, B bytes) in place and, on Norvane,
 * handed over whole with one napi_WriteBuffer and a napi_RefreshWindow. Keys come from the
 * window's processor (on another thread) through a small queue: a key going
 * down and up (NAPI_MSG_KEYDOWN, NAPI_MSG_KEYUP) is what the game needs.
 * When the window is closed the game ends, saying where it stood. */
#include "doomgeneric.h"
#include "doomkeys.h"
#include "d_loop.h"
#include "doomstat.h"
#include "m_argv.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

#ifdef __NORVANE_OS__
#include <termcalls.h>
#include <wincalls.h>
#endif


static int drawing = 1, stop_tic = -1;
static unsigned long frames;  /* frames the game has finished */
static const char* frame_out;
#define PIXELS (DOOMGENERIC_RESX * DOOMGENERIC_RESY)

/* 0x00RRGGBB pixels into R G B bytes, in place: the game's 4-byte pixels
 * become the frame of NCOLORs at the start of the same buffer, so the frame
 * is made where the game left its pixels, in lines still in the cache, and
 * no second buffer is filled. Every step loads its pixels before it stores,
 * and its stores end before the next step's first load (byte 3i + 16 or
 * 3i + 96 against 4i + 16 or 4i + 128), so nothing is overwritten before it
 * is read. With AVX2 32 pixels a step (three 32-byte stores), with SSSE3
 * four (a 16-byte store, of which the next step rewrites the last 4), else
 * by words. */
#if defined(__x86_64__)
#include <immintrin.h>

__attribute__((target("avx2"))) static size_t to_rgb_avx2(unsigned char* out, const uint32_t* in, size_t n) {
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
                                           2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    /* The 24 bytes of eight pixels side by side, then moved to where they
     * go in the 96 bytes of a step. */
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    const __m256i b_low = _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 0, 1), b_high = _mm256_setr_epi32(2, 3, 4, 5, 0, 0, 0, 0);
    const __m256i c_low = _mm256_setr_epi32(0, 0, 0, 0, 0, 1, 2, 3), c_high = _mm256_setr_epi32(4, 5, 0, 0, 0, 0, 0, 0);
    const __m256i d_high = _mm256_setr_epi32(0, 0, 0, 1, 2, 3, 4, 5);
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i a = _mm256_loadu_si256((const __m256i*)(in + i)), b = _mm256_loadu_si256((const __m256i*)(in + i + 8));
        __m256i c = _mm256_loadu_si256((const __m256i*)(in + i + 16)), d = _mm256_loadu_si256((const __m256i*)(in + i + 24));
        a = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(a, order), join);
        b = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(b, order), join);
        c = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(c, order), join);
        d = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(d, order), join);
        __m256i w0 = _mm256_blend_epi32(a, _mm256_permutevar8x32_epi32(b, b_low), 0xC0);
        __m256i w1 = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(b, b_high), _mm256_permutevar8x32_epi32(c, c_low), 0xF0);
        __m256i w2 = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(c, c_high), _mm256_permutevar8x32_epi32(d, d_high), 0xFC);
        _mm256_storeu_si256((__m256i*)(out + 3 * i), w0);
        _mm256_storeu_si256((__m256i*)(out + 3 * i + 32), w1);
        _mm256_storeu_si256((__m256i*)(out + 3 * i + 64), w2);
    }
    return i;
}

__attribute__((target("ssse3"))) static size_t to_rgb_ssse3(unsigned char* out, const uint32_t* in, size_t n) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    size_t i = 0;
    for (; 3 * i + 16 <= 3 * n; i += 4)
        _mm_storeu_si128((__m128i*)(out + 3 * i), _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(in + i)), order));
    return i;
}

/* 2: AVX2 (the processor has it and the system saves its registers), 1: SSSE3, 0: neither. */
static int vector_level(void) {
    unsigned a, b, c, d;
    __asm__("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(0), "c"(0));
    unsigned top = a;
    if (top < 1) return 0;
    __asm__("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(1), "c"(0));
    int level = (c & (1u << 9)) ? 1 : 0;  /* SSSE3 */
    if (top < 7 || !(c & (1u << 27)) || !(c & (1u << 28))) return level;  /* OSXSAVE, AVX */
    unsigned lo, hi;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    if ((lo & 6) != 6) return level;  /* SSE and AVX state saved by the system */
    __asm__("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(7), "c"(0));
    return (b & (1u << 5)) ? 2 : level;
}
#endif

static void to_rgb(unsigned char* out, const uint32_t* in, size_t n) {
    size_t i = 0;
#if defined(__x86_64__)
    static int level = -1;
    if (level < 0) level = vector_level();
    if (level == 2) i = to_rgb_avx2(out, in, n);
    if (level >= 1) i += to_rgb_ssse3(out + 3 * i, in + i, n - i);
#endif
    for (out += 3 * i; i + 4 <= n; i += 4, out += 12) {
        uint32_t q0 = __builtin_bswap32(in[i]) >> 8, q1 = __builtin_bswap32(in[i + 1]) >> 8;
        uint32_t q2 = __builtin_bswap32(in[i + 2]) >> 8, q3 = __builtin_bswap32(in[i + 3]) >> 8;
        uint32_t w[3] = {q0 | q1 << 24, q1 >> 8 | q2 << 16, q2 >> 16 | q3 << 8};
        memcpy(out, w, 12);
    }
    for (; i < n; i++, out += 3) {
        uint32_t p = in[i];
        out[0] = p >> 16, out[1] = p >> 8, out[2] = p;
    }
}

/* Keys: (down << 8) | doom key, written by the processor, read by the game. */
#define KEYS 64
static unsigned short keys[KEYS];
static unsigned key_write, key_read;

static void push_key(int down, unsigned char key) {
    unsigned w = __atomic_load_n(&key_write, __ATOMIC_RELAXED);
    if (!key || w - __atomic_load_n(&key_read, __ATOMIC_ACQUIRE) >= KEYS) return;
    keys[w % KEYS] = (unsigned short)(down << 8 | key);
    __atomic_store_n(&key_write, w + 1, __ATOMIC_RELEASE);
}

static void end_if_closed(void);

int DG_GetKey(int* pressed, unsigned char* key) {
    end_if_closed();
    unsigned r = __atomic_load_n(&key_read, __ATOMIC_RELAXED);
    if (r == __atomic_load_n(&key_write, __ATOMIC_ACQUIRE)) return 0;
    *pressed = keys[r % KEYS] >> 8;
    *key = keys[r % KEYS] & 0xFF;
    __atomic_store_n(&key_read, r + 1, __ATOMIC_RELEASE);
    return 1;
}

#ifdef __NORVANE_OS__
static HDLE window;
static volatile int closed;

static unsigned char doom_key(UINT64 k) {
    switch (k) {
    case NAPI_KEY_LEFT: return KEY_LEFTARROW;
    case NAPI_KEY_RIGHT: return KEY_RIGHTARROW;
    case NAPI_KEY_UP: return KEY_UPARROW;
    case NAPI_KEY_DOWN: return KEY_DOWNARROW;
    case NAPI_KEY_CTRL: return KEY_FIRE;
    case NAPI_KEY_SHIFT: return KEY_RSHIFT;
    case NAPI_KEY_ALT: return KEY_RALT;
    case ' ': return KEY_USE;
    case 13: return KEY_ENTER;
    case 27: return KEY_ESCAPE;
    case 9: return KEY_TAB;
    case 8: return KEY_BACKSPACE;
    default: return k < 128 ? (unsigned char)k : 0;
    }
}

static void processor(UINT64 msg, UINT64 handle, UINT64 value) {
    if (msg == NAPI_MSG_KEYDOWN) push_key(1, doom_key(value));
    else if (msg == NAPI_MSG_KEYUP) push_key(0, doom_key(value));
    else if (msg == NAPI_MSG_CLOSE) closed = 1;
}
#endif

/* Called by the game's own thread (never the processor's): the game ends
 * there, with a line on where it stood. */
static void end_if_closed(void) {
#ifdef __NORVANE_OS__
    if (!closed) return;
    printf("closed: %s, episode %d, map %d, menu %s\n", usergame ? "a game is played" : "no game",
           gameepisode, gamemap, menuactive ? "open" : "closed");
    exit(0);
#endif
}

void DG_Init(void) {
    int at = M_CheckParmWithArgs("-stopat", 1);
    drawing = !M_CheckParm("-nowindow");
    if (at) stop_tic = atoi(myargv[at + 1]);
    at = M_CheckParmWithArgs("-frameout", 1);
    if (at) frame_out = myargv[at + 1];
}

/* The window opens with the first frame, once the game has loaded its data:
 * a window that sits idle while the program works is taken as finished
 * with when the run is headless. */
static char title[128] = "Doom";  /* the game names itself before the window opens */

static void open_window(void) {
#ifdef __NORVANE_OS__
    NWINDOW nw = {DOOMGENERIC_RESX, DOOMGENERIC_RESY, title, 0};
    napi_CreateWindow(&window, &nw);
    SetMsgPrcor(window, processor);
#endif
}

static void write_frame(const unsigned char* frame) {
    FILE* f = fopen(frame_out, "wb");
    if (!f || fprintf(f, "P6\n%d %d\n255\n", DOOMGENERIC_RESX, DOOMGENERIC_RESY) < 0 ||
        fwrite(frame, 3 * PIXELS, 1, f) != 1 || fclose(f) != 0) {
        perror(frame_out);
        exit(1);
    }
}

/* The last frame's conversion checked pixel by pixel against the game's
 * pixels (kept before they were overwritten): the vector paths are the same
 * code in both builds, so comparing the builds' frames alone would not see
 * a fault in them. */
static void check_frame(const uint32_t* game, const unsigned char* frame) {
    for (size_t i = 0; i < PIXELS; i++) {
        const unsigned char* c = frame + 3 * i;
        if (c[0] != (unsigned char)(game[i] >> 16) || c[1] != (unsigned char)(game[i] >> 8) || c[2] != (unsigned char)game[i]) {
            fprintf(stderr, "the frame's pixel %zu is %02x%02x%02x, not %06x as the game drew it\n", i, c[0], c[1], c[2],
                    (unsigned)game[i] & 0xFFFFFF);
            exit(1);
        }
    }
}

void DG_DrawFrame(void) {
    int stop = stop_tic >= 0 && gametic >= stop_tic;
    frames++;
    if (!drawing && !stop) return;
    static uint32_t game[PIXELS];
    if (stop) memcpy(game, DG_ScreenBuffer, sizeof game);
    unsigned char* frame = (unsigned char*)DG_ScreenBuffer;
    to_rgb(frame, DG_ScreenBuffer, PIXELS);
#ifdef __NORVANE_OS__
    if (drawing) {
        if (!window) open_window();
        napi_WriteBuffer(window, 0, 0, DOOMGENERIC_RESX, DOOMGENERIC_RESY, (NCOLOR*)frame);
        napi_RefreshWindow(window);
    }
#endif
    if (!stop) return;
    check_frame(game, frame);
    if (frame_out) write_frame(frame);
    printf("stopped at tic %d\n", gametic);
    exit(0);
}

void DG_SleepMs(uint32_t ms) {
#ifdef __NORVANE_OS__
    napi_Sleep(ms);
#else
    usleep(ms * 1000);
#endif
}

uint32_t DG_GetTicksMs(void) {
    struct timeval t;
    gettimeofday(&t, NULL);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_usec / 1000);
}

void DG_SetWindowTitle(const char* name) {
    snprintf(title, sizeof title, "%s", name);
#ifdef __NORVANE_OS__
    if (window) napi_SetWindowTitle(window, (WSTR)title);
#endif
}

static void report_frames(void) { fprintf(stderr, "frames drawn: %lu\n", frames); }

int main(int argc, char** argv) {
    atexit(report_frames);
    doomgeneric_Create(argc, argv);
    for (;;) doomgeneric_Tick();
}
