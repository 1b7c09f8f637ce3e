// The direct convolution of the dd pair in two to seven dimensions, with this unit's own
// pack, core and partial-overlap sum.
#include "conv/kernels/internal/direct_all/direct_all.hpp"

VEK_CONV_DIRECT_ALL(dd, conv)
