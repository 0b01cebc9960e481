// Window services.
#include "kernel.h"
#include "service.h"

#include <sysno.h>

namespace {
// Holds a single row whose number and three pointers are zero.
const Service rows[] = {
    {0, nullptr, nullptr, nullptr},
};
}  // namespace

SERVICE_FAMILY(windows_family, "windows", rows);
