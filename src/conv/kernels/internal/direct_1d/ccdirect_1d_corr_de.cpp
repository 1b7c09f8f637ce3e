// The direct one-dimensional correlation of the cc pair with a decimation, with this unit's own core
// and partial-overlap sum.
#include "conv/kernels/internal/direct_1d/direct_1d.hpp"

VEK_CONV_DIRECT_DE(cc, corr)
