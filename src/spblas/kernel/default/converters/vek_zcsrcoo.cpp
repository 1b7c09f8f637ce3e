// The csrcoo conversion of double-complex values, both integer builds.
#include "spblas/kernel/default/converters/converters.hpp"

VEK_CONVERT(csrcoo, z)
