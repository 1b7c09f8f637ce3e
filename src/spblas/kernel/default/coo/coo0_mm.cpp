// The zero-based COO matrix times row-major dense matrix products of every kind and value type, in
// both integer builds.
#include "spblas/kernel/default/coo/coo_members.hpp"
#include "spblas/kernel/default/coo/coo_mm.hpp"

VEK_COO_MM0_MEMBERS(VEK_COO_MM_EXPORT)
