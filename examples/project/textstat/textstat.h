/* Counts the lines, words and bytes of a text. */
#ifndef TEXTSTAT_H
#define TEXTSTAT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TextStats {
    uint64_t lines; /* line ends, plus one for a last line without one */
    uint64_t words; /* runs of characters other than blanks and line ends */
    uint64_t bytes;
} TextStats;

/* Counts the length bytes at text. */
TextStats textstat_count(const char* text, uint64_t length);

#ifdef __cplusplus
}
#endif

#endif
