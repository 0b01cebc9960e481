/* Regular expressions (POSIX): regcomp, regexec, regerror, regfree. */
#ifndef NORVANE_STDC_REGEX_H
#define NORVANE_STDC_REGEX_H

#include <stddef.h>

/* Signed, so that -1 can mark a subexpression that did not take part in the match. */
typedef long regoff_t;
/* regcomp sets re_nsub to the number of parenthesized subexpressions; the remaining fields belong
   to the implementation. */
typedef struct re_pattern_buffer {
    size_t re_nsub;
    void* __opaque;
    void* __padding[4];
    size_t __nsub2;
    char __padding2;
} regex_t;
/* rm_so is the offset of the first matched byte and rm_eo the offset just past the last, so rm_eo
   - rm_so is the length. */
typedef struct {
    regoff_t rm_so;
    regoff_t rm_eo;
} regmatch_t;

#define REG_EXTENDED 1
#define REG_ICASE 2
#define REG_NEWLINE 4
#define REG_NOSUB 8
/* These are regexec's flags, a separate set from regcomp's, so reusing the values 1 and 2 does not
   clash. */
#define REG_NOTBOL 1
#define REG_NOTEOL 2
#define REG_OK 0
#define REG_NOMATCH 1
#define REG_BADPAT 2
#define REG_ECOLLATE 3
#define REG_ECTYPE 4
#define REG_EESCAPE 5
#define REG_ESUBREG 6
#define REG_EBRACK 7
#define REG_EPAREN 8
#define REG_EBRACE 9
#define REG_BADBR 10
#define REG_ERANGE 11
#define REG_ESPACE 12
#define REG_BADRPT 13
/* Negative, so it stays apart from the POSIX codes counting up from 0. */
#define REG_ENOSYS -1

#ifdef __cplusplus
extern "C" {
#endif
int regcomp(regex_t* __restrict re, const char* __restrict pattern, int flags);
/* count is the number of entries in match; entry 0 is the whole match and entry i the i-th
   subexpression. */
int regexec(const regex_t* __restrict re, const char* __restrict text, size_t count, regmatch_t* __restrict match,
            int flags);
void regfree(regex_t* re);
/* Writes at most size bytes, including the NUL, and returns the size the full message needs. */
size_t regerror(int code, const regex_t* __restrict re, char* __restrict out, size_t size);
#ifdef __cplusplus
}
#endif

#endif
