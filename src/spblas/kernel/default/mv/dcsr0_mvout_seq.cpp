// The zero-based CSR matrix-vector sequential kernels of value type d, both integer builds.
#include "spblas/kernel/default/mv/csr0_mv_members.hpp"

VEK_CSR0_MV_SEQ_REAL(d)
