// The DIA triangular and diagonal solves of value letter z, every kind code, both integer builds.
#include "spblas/kernel/default/diasv/dia_solve.hpp"
#include "spblas/kernel/default/diasv/diasv_members.hpp"

VEK_DIASV_TRI_MEMBERS_COMPLEX(VEK_DIASV_TRI_EXPORT, z)
VEK_DIASV_DIAG_MEMBERS_COMPLEX(VEK_DIASV_DIAG_EXPORT, z)
