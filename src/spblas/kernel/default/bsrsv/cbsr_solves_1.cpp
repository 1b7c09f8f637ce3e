// The BSR block solves of value letter c in the one-based form (column-major blocks): the
// block-times-vector kernel, the row and column solves and the division by the block diagonal,
// both integer builds.
#include "spblas/kernel/default/bsrsv/bsrsv_members.hpp"

VEK_BSRSV_MEMBERS_OF_BASE(VEK_BSRSV_EXPORT, c, 1)
