// The edition identity. The core compares the processor class it detects with this answer
// before it resolves any kernel of the library.
#include "serv/kernel/edition.h"

#include "common/vek_types.hpp"

VEK_API int dll_cpu_version(void) { return 2; }
