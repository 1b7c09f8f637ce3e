// The one-based DIA matrix-vector and matrix-matrix products of value letter d, every kind code,
// both integer builds.
#include "spblas/kernel/default/dia/dia_members.hpp"
#include "spblas/kernel/default/dia/dia_products.hpp"

VEK_DIA_MEMBERS_REAL(VEK_DIA_MV_EXPORT, d)
VEK_DIA_MEMBERS_REAL(VEK_DIA_MM_EXPORT, d)
