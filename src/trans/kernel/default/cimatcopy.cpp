// AB := alpha·op(AB) in place, single-complex: the choice of path.
#include "trans/kernel/default/imatcopy.hpp"

VEK_API void vek_trans_qj_vek_cimatcopy(char ordering, char trans, uint64_t rows, uint64_t cols, vek_complex8 alpha,
                                    vek_complex8* ab, uint64_t lda, uint64_t ldb) {
  vek::trans::imatcopy(ordering, trans, rows, cols, alpha, ab, lda, ldb);
}
