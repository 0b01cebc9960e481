/* No entry at all: the program ends with status 0 and prints nothing. */
#include <termcalls.h>

void not_main(void) { napi_Output((WSTR) "must not run\n"); }
