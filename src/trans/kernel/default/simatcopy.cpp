// AB := alpha·op(AB) in place, single-precision: the choice of path.
#include "trans/kernel/default/imatcopy.hpp"

VEK_API void vek_trans_qj_vek_simatcopy(char ordering, char trans, uint64_t rows, uint64_t cols, float alpha,
                                    float* ab, uint64_t lda, uint64_t ldb) {
  vek::trans::imatcopy(ordering, trans, rows, cols, alpha, ab, lda, ldb);
}
