/* musl's internal headers include <features.h> for its visibility macros. */
#include "compat.h"
