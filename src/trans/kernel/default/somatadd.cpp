// C := alpha·op(A) + beta·op(B), single-precision.
#include "trans/kernel/default/omatadd.hpp"

// Hands both scaled operands to the shared template, which deduces float from the arguments; the
// ordering and both transposition letters pass through undecoded.
VEK_API void vek_trans_qj_vek_somatadd(char ordering, char transa, char transb, uint64_t rows, uint64_t cols,
                                   float alpha, const float* a, uint64_t lda, float beta, const float* b, uint64_t ldb,
                                   float* c, uint64_t ldc) {
  vek::trans::omatadd(ordering, transa, transb, rows, cols, alpha, a, lda, beta, b, ldb, c, ldc);
}
