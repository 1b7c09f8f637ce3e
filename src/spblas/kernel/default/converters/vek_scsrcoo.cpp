// The csrcoo conversion of single-precision real values, both integer builds.
#include "spblas/kernel/default/converters/converters.hpp"

VEK_CONVERT(csrcoo, s)
