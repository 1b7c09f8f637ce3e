// B := alpha·op(A), single-complex, unit element strides.
#include "trans/kernel/default/omatcopy.hpp"

VEK_API void vek_trans_qj_vek_comatcopy(char ordering, char trans, uint64_t rows, uint64_t cols, vek_complex8 alpha,
                                    const vek_complex8* a, uint64_t lda, vek_complex8* b, uint64_t ldb) {
  // The strided routine serves here too: the 1 after lda and after ldb makes neighbouring elements
  // adjacent in both matrices.
  vek::trans::omatcopy2(ordering, trans, rows, cols, alpha, a, lda, 1, b, ldb, 1);
}
