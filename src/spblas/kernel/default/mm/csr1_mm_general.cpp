// The general CSR matrix-matrix kinds of both integer builds: the real ng (s, d), the complex ng,
// sg, tg and cg (c, z). The real tg is in csr1_mm_real_kinds.cpp.
#include "spblas/kernel/default/mm/csr_mm_general.hpp"

using namespace vek::csr::flags;
using vek::csr::mm_general::rows_product;
using vek::csr::mm_general::transposed_product;

// The members of one complex type (value letter).
#define VEK_CSR_MM_COMPLEX_GENERAL(letter)                                 \
  VEK_CSR_PAR(mm, letter, ng__f, rows_product, entries::as_stored)         \
  VEK_CSR_PAR(mm, letter, sg__f, rows_product, entries::conjugated)        \
  VEK_CSR_PAR(mm, letter, tg__f, transposed_product, entries::as_stored)   \
  VEK_CSR_PAR(mm, letter, cg__f, transposed_product, entries::conjugated)

VEK_CSR_PAR(mm, s, ng__f, rows_product, entries::as_stored)
VEK_CSR_PAR(mm, d, ng__f, rows_product, entries::as_stored)
VEK_CSR_MM_COMPLEX_GENERAL(c)
VEK_CSR_MM_COMPLEX_GENERAL(z)
