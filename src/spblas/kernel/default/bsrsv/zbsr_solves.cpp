// The BSR block solves of value letter z: block-times-vector kernels, row and column solves and
// the division by the block diagonal, both forms, both integer builds.
#include "spblas/kernel/default/bsrsv/bsrsv_members.hpp"

VEK_BSRSV_MEMBERS_OF(VEK_BSRSV_EXPORT, z)
