// The row sort by column of the four value types, both integer builds.
#include "spblas/kernel/default/converters/converters.hpp"

VEK_SORTROW(s)
VEK_SORTROW(d)
VEK_SORTROW(c)
VEK_SORTROW(z)
