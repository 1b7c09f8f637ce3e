// The reduction ssplit_par of both integer builds (csr_mv_split.hpp).
#include "spblas/kernel/default/mv/csr_mv_split.hpp"

VEK_CSR_SPLIT(s, _par)
