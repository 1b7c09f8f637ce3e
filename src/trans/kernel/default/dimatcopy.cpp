// AB := alpha·op(AB) in place, double-precision: the choice of path.
#include "trans/kernel/default/imatcopy.hpp"

VEK_API void vek_trans_qj_vek_dimatcopy(char ordering, char trans, uint64_t rows, uint64_t cols, double alpha,
                                    double* ab, uint64_t lda, uint64_t ldb) {
  vek::trans::imatcopy(ordering, trans, rows, cols, alpha, ab, lda, ldb);
}
