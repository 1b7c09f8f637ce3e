// The reduction csplit_syml_par of both integer builds (csr_mv_split.hpp).
#include "spblas/kernel/default/mv/csr_mv_split.hpp"

VEK_CSR_SPLIT(c, _syml_par)
