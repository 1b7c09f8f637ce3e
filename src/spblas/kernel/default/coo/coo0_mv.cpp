// The zero-based COO matrix-vector products of every kind and value type, in both integer builds.
#include "spblas/kernel/default/coo/coo_mv.hpp"
#include "spblas/kernel/default/coo/coo_members.hpp"

VEK_COO_KINDS_OF_BASE(VEK_COO_MV_EXPORT, 0)
