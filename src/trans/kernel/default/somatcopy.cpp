// B := alpha·op(A), single-precision, unit element strides.
#include "trans/kernel/default/omatcopy.hpp"

VEK_API void vek_trans_qj_vek_somatcopy(char ordering, char trans, uint64_t rows, uint64_t cols, float alpha,
                                    const float* a, uint64_t lda, float* b, uint64_t ldb) {
  // The 1 after each leading dimension is that matrix's element stride, so this is omatcopy2 on
  // adjacent elements.
  vek::trans::omatcopy2(ordering, trans, rows, cols, alpha, a, lda, 1, b, ldb, 1);
}
