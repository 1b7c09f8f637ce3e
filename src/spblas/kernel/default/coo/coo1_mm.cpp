// The one-based COO matrix times column-major dense matrix products of every kind and value type,
// in both integer builds, and the general kinds on row-major work copies.
#include "spblas/kernel/default/coo/coo_members.hpp"
#include "spblas/kernel/default/coo/coo_mm.hpp"

VEK_COO_MM1_MEMBERS(VEK_COO_MM_EXPORT)
VEK_COO_MM1_WORK_MEMBERS(VEK_COO_MM1_WORK_EXPORT)
