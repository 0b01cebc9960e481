/* The C library core (rtcore): memory and string functions, number/text
 * conversion, and the Writer-driven format engine with its buffer front-ends. */
#ifndef NORVANE_RTCORE_H
#define NORVANE_RTCORE_H

#include <napi_types.h>
#include <stdarg.h>
#include <string.h>
#include <stdio.h>
#include <ctype.h>

/* An output sink: the engine calls handler once per character, in order, with
 * the same Writer it was given. The handler answers 0 when it took the
 * character and non-zero when it refused it; the engine goes on either way. */
typedef struct Writer Writer;
typedef uint8_t (*WriteHandler)(Writer* writer, char ch);
struct Writer {
    void* data;
    WriteHandler handler;
};
NAPI_LAYOUT(sizeof(Writer) == 16, "Writer is 16 bytes");
NAPI_LAYOUT(offsetof(Writer, data) == 0, "data at 0");
NAPI_LAYOUT(offsetof(Writer, handler) == 8, "handler at 8");

/* What wnumber prints. size and precision are read as signed 64-bit values. */
typedef struct num_formatter {
    size_t num;       /* already widened to 64 bits */
    size_t base;      /* 2 to 36 */
    size_t size;      /* field width */
    size_t precision; /* minimum digit count */
} num_formatter_t;
typedef struct num_formatter num_formatter;
NAPI_LAYOUT(sizeof(num_formatter_t) == 32, "num_formatter is 32 bytes");

/* Number flags, bit 0 upward. */
typedef struct num_fmt_type {
    uint8_t zeropad : 1; /* fill with '0' after sign and prefix */
    uint8_t sign : 1;    /* signed value: '-' and the magnitude when negative */
    uint8_t plus : 1;    /* '+' when no '-' */
    uint8_t space : 1;   /* ' ' when neither '-' nor '+' */
    uint8_t left : 1;    /* left-justify; overrides zeropad */
    uint8_t special : 1; /* "0" prefix in base 8, "0x"/"0X" in base 16 */
    uint8_t small : 1;   /* lower-case digits and "0x" */
} num_fmt_type;
NAPI_LAYOUT(sizeof(num_fmt_type) == 1, "num_fmt_type is one byte");

/* Size class of an integer argument; a directive starts at INT. */
typedef enum num_size { HALF_2 = 0, HALF_1 = 1, INT = 2, LONG_1 = 3, LONG_2 = 4, SIZE_T = 5 } num_size;

/* State of the bounded buffer writer: at most max_size - 1 characters are
 * stored, and buf is terminated after each one. */
typedef struct SafeBufWriterData {
    size_t idx;
    size_t max_size;
    char* buf;
} SafeBufWriterData;
NAPI_LAYOUT(sizeof(SafeBufWriterData) == 24, "SafeBufWriterData is 24 bytes");

/* State of the unbounded buffer writer: the caller guarantees room. */
typedef struct UnsafeBufWriterData {
    size_t idx;
    char* buf;
} UnsafeBufWriterData;
NAPI_LAYOUT(sizeof(UnsafeBufWriterData) == 16, "UnsafeBufWriterData is 16 bytes");

NAPI_EXTERN_C_BEGIN

/* Also declared by stdlib.h. */
int atoi(const char* pstr);
int64_t strtol(const char* str, char** endptr, int base);

/* 1-based position of the highest set bit; 0 for 0. */
int fls(unsigned int x);
/* Decimal text into buffer, cut to buffer_size - 1 leading characters and
 * terminated; nothing at all for buffer_size <= 0. */
void uint64_to_string(uint64_t num, char* buffer, int buffer_size);
void int_to_string(int num, char* buffer, int buffer_size);

/* Formats fmt into writer, taking arguments from the caller's list (which it
 * advances); returns the number of characters offered to the handler. */
size_t vwprintf(Writer* writer, const char* fmt, va_list args) NAPI_FORMAT(2, 0);
/* One directive at *fmt_ptr (a '%'); leaves *fmt_ptr on its last character. */
size_t wfmt_arg(Writer* writer, const char** fmt_ptr, va_list args);
size_t wnumber(Writer* writer, num_formatter_t fmter, num_fmt_type type);
/* Reads a run of decimal digits at *s and moves past it. */
int skip_atoi(const char** s);

/* As snprintf, but 0 for size 0. */
int simple_snprintf(char* str, size_t size, const char* format, ...) NAPI_FORMAT(3, 4);

NAPI_EXTERN_C_END

#ifdef __cplusplus
/* The buffer writers' handlers (C++ linkage); data points at a
 * SafeBufWriterData or an UnsafeBufWriterData. */
uint8_t safe_buf_writer_handler(Writer* writer, char ch);
uint8_t unsafe_buf_writer_handler(Writer* writer, char ch);
#endif

#endif
