// The direct one-dimensional convolution of single-precision real data without a decimation
// (every output one position after the last), with this unit's own core and partial-overlap sum.
#include "conv/kernels/internal/direct_1d/direct_1d.hpp"

VEK_CONV_DIRECT_ND(ss, conv)
