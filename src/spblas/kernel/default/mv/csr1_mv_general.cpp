// The general CSR matrix-vector kinds ng, sg, tg and cg of every value type, in both integer
// builds.
#include "spblas/kernel/default/mv/csr_mv_general.hpp"

using vek::csr::general::rows_product;
using vek::csr::general::transposed_product;

VEK_CSR_MV_PAR(s, ng__f, rows_product, false)
VEK_CSR_MV_PAR(d, ng__f, rows_product, false)
VEK_CSR_MV_PAR(c, ng__f, rows_product, false)
VEK_CSR_MV_PAR(z, ng__f, rows_product, false)
VEK_CSR_MV_PAR(c, sg__f, rows_product, true)
VEK_CSR_MV_PAR(z, sg__f, rows_product, true)

VEK_CSR_MV_PAR(s, tg__f, transposed_product, false)
VEK_CSR_MV_PAR(d, tg__f, transposed_product, false)
VEK_CSR_MV_PAR(c, tg__f, transposed_product, false)
VEK_CSR_MV_PAR(z, tg__f, transposed_product, false)
VEK_CSR_MV_PAR(c, cg__f, transposed_product, true)
VEK_CSR_MV_PAR(z, cg__f, transposed_product, true)
