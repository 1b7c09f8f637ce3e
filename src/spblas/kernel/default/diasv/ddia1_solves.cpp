// The DIA triangular and diagonal solves of value letter d, every kind code, both integer builds.
#include "spblas/kernel/default/diasv/dia_solve.hpp"
#include "spblas/kernel/default/diasv/diasv_members.hpp"

VEK_DIASV_TRI_MEMBERS_REAL(VEK_DIASV_TRI_EXPORT, d)
VEK_DIASV_DIAG_MEMBERS_REAL(VEK_DIASV_DIAG_EXPORT, d)
