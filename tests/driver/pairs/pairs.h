/* Included by the driver's test with "-I <this folder> -include pairs.h". */
#include <termcalls.h>

#define PAIRS_GREETING "hello from pairs"
