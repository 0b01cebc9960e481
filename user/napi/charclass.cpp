// ASCII character classes and case mapping, by comparison on the whole int:
// negative values and values above 0x7F belong to no class.
#include <ctype.h>

extern "C" int isalpha(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
extern "C" int isalnum(int c) { return isalpha(c) || isdigit(c); }
extern "C" int isascii(int c) { return (unsigned int)c <= 0x7F; }
extern "C" int isblank(int c) { return c == ' ' || c == '\t'; }
extern "C" int iscntrl(int c) { return (c >= 0 && c <= 0x1F) || c == 0x7F; }
extern "C" int isgraph(int c) { return c >= 0x21 && c <= 0x7E; }
extern "C" int islower(int c) { return c >= 'a' && c <= 'z'; }
extern "C" int isprint(int c) { return c >= 0x20 && c <= 0x7E; }
extern "C" int ispunct(int c) { return isgraph(c) && !isalnum(c); }
extern "C" int isupper(int c) { return c >= 'A' && c <= 'Z'; }
extern "C" int isxdigit(int c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
extern "C" int tolower(int c) { return c >= 'A' && c <= 'Z' ? c + 0x20 : c; }
extern "C" int toupper(int c) { return c >= 'a' && c <= 'z' ? c - 0x20 : c; }
