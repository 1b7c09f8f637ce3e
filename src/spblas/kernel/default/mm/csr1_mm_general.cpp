// The general CSR matrix-matrix kinds: double ng and double-complex ng, sg, tg and cg, in both
// integer builds.
#include "spblas/kernel/default/mm/csr_mm_general.hpp"

using vek::csr::mm_general::rows_product;
using vek::csr::mm_general::transposed_product;

VEK_CSR_MM_PAR(d, ng__f, rows_product, false)
VEK_CSR_MM_PAR(z, ng__f, rows_product, false)
VEK_CSR_MM_PAR(z, sg__f, rows_product, true)
VEK_CSR_MM_PAR(z, tg__f, transposed_product, false)
VEK_CSR_MM_PAR(z, cg__f, transposed_product, true)
