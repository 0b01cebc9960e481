/* ASCII character classes and case mapping (charclass; isspace and isdigit
 * are in rtcore). Values outside 0..0x7F belong to no class. */
#ifndef NORVANE_CTYPE_H
#define NORVANE_CTYPE_H

#include <napi_types.h>

NAPI_EXTERN_C_BEGIN

int isspace(int c);
int isdigit(int c);
int isalpha(int c);
int isalnum(int c);
int isascii(int c);
int isblank(int c);
int iscntrl(int c);
int isgraph(int c);
int islower(int c);
int isprint(int c);
int ispunct(int c);
int isupper(int c);
int isxdigit(int c);
int tolower(int c);
int toupper(int c);

NAPI_EXTERN_C_END

#endif
