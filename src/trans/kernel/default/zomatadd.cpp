// C := alpha·op(A) + beta·op(B), double-complex.
#include "trans/kernel/default/omatadd.hpp"

// Each operand keeps its own letter, so A may be conjugated while B is transposed; alpha and beta
// travel by value as pairs of doubles.
VEK_API void vek_trans_qj_vek_zomatadd(char ordering, char transa, char transb, uint64_t rows, uint64_t cols,
                                   vek_complex16 alpha, const vek_complex16* a, uint64_t lda, vek_complex16 beta, const vek_complex16* b, uint64_t ldb,
                                   vek_complex16* c, uint64_t ldc) {
  vek::trans::omatadd(ordering, transa, transb, rows, cols, alpha, a, lda, beta, b, ldb, c, ldc);
}
