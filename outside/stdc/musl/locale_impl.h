/* Messages are not translated; the multibyte encoding is the library's. */
#ifndef NORVANE_MUSL_LOCALE_IMPL_H
#define NORVANE_MUSL_LOCALE_IMPL_H
#include <stdlib.h>
#define LCTRANS_CUR(msg) (msg)
#endif
