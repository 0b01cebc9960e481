// Native file services.
#include "kernel.h"
#include "service.h"

#include <sysno.h>

namespace {
const Service rows[] = {
    {0, nullptr, nullptr, nullptr},
};
}  // namespace

SERVICE_FAMILY(files_family, "files", rows);
