// The csrdia conversion of double-precision real values, both integer builds.
#include "spblas/kernel/default/converters/converters.hpp"

VEK_CONVERT(csrdia, d)
