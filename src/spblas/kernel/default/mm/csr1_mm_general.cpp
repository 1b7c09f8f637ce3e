// The general CSR matrix-matrix kinds: double ng and double-complex ng, sg, tg and cg, in both
// integer builds.
#include "spblas/kernel/default/mm/csr_mm_general.hpp"

using namespace vek::csr::flags;
using vek::csr::mm_general::rows_product;
using vek::csr::mm_general::transposed_product;

VEK_CSR_PAR(mm, d, ng__f, rows_product, entries::as_stored)
VEK_CSR_PAR(mm, z, ng__f, rows_product, entries::as_stored)
VEK_CSR_PAR(mm, z, sg__f, rows_product, entries::conjugated)
VEK_CSR_PAR(mm, z, tg__f, transposed_product, entries::as_stored)
VEK_CSR_PAR(mm, z, cg__f, transposed_product, entries::conjugated)
