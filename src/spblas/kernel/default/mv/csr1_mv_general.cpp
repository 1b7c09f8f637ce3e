// The general CSR matrix-vector kinds ng, sg, tg and cg of every value type, in both integer
// builds.
#include "spblas/kernel/default/mv/csr_mv_general.hpp"

using namespace vek::csr::flags;
using vek::csr::general::rows_product;
using vek::csr::general::transposed_product;

// Pairs each exported general kernel name with one of two templates: rows_product behind ng and
// sg, transposed_product behind tg and cg. Within a pair only the entries flag differs, conjugated
// for sg and cg. Conjugating a real value changes nothing, so s and d have only the as_stored
// lines.
VEK_CSR_PAR(mv, s, ng__f, rows_product, entries::as_stored)
VEK_CSR_PAR(mv, d, ng__f, rows_product, entries::as_stored)
VEK_CSR_PAR(mv, c, ng__f, rows_product, entries::as_stored)
VEK_CSR_PAR(mv, z, ng__f, rows_product, entries::as_stored)
VEK_CSR_PAR(mv, c, sg__f, rows_product, entries::conjugated)
VEK_CSR_PAR(mv, z, sg__f, rows_product, entries::conjugated)

VEK_CSR_PAR(mv, s, tg__f, transposed_product, entries::as_stored)
VEK_CSR_PAR(mv, d, tg__f, transposed_product, entries::as_stored)
VEK_CSR_PAR(mv, c, tg__f, transposed_product, entries::as_stored)
VEK_CSR_PAR(mv, z, tg__f, transposed_product, entries::as_stored)
VEK_CSR_PAR(mv, c, cg__f, transposed_product, entries::conjugated)
VEK_CSR_PAR(mv, z, cg__f, transposed_product, entries::conjugated)
