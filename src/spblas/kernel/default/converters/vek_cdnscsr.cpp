// The dnscsr conversion of single-complex values, both integer builds.
#include "spblas/kernel/default/converters/converters.hpp"

VEK_CONVERT(dnscsr, c)
