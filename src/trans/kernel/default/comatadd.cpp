// C := alpha·op(A) + beta·op(B), single-complex.
#include "trans/kernel/default/omatadd.hpp"

VEK_API void vek_trans_qj_vek_comatadd(char ordering, char transa, char transb, uint64_t rows, uint64_t cols,
                                   vek_complex8 alpha, const vek_complex8* a, uint64_t lda, vek_complex8 beta, const vek_complex8* b, uint64_t ldb,
                                   vek_complex8* c, uint64_t ldc) {
  // All arguments go on unchanged, zero alpha or beta included; one ordering serves a, b and c,
  // while transa and transb are given separately.
  vek::trans::omatadd(ordering, transa, transb, rows, cols, alpha, a, lda, beta, b, ldb, c, ldc);
}
