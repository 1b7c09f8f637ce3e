// The zero-based CSR matrix-vector per-thread kernels of value type z, both integer builds.
#include "spblas/kernel/default/mv/csr0_mv_members.hpp"

VEK_CSR0_MV_PAR_COMPLEX(z)
