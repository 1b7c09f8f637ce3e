// Serial dispatcher of the double-precision out-of-place copy and transposition.
#include "trans/kernel/default/omatcopy.hpp"

// Column-major storage exchanges the dimensions before a kernel is chosen, so 3 rows by 5 columns
// are handled as 5 lines of 3 elements.
VEK_API void vek_trans_qj_vek_domatcopy2_seq(char ordering, char trans, uint64_t rows, uint64_t cols, double alpha,
                                         const double* a, uint64_t lda, uint64_t stridea, double* b, uint64_t ldb,
                                         uint64_t strideb) {
  vek::trans::omatcopy2_seq(ordering, trans, rows, cols, alpha, a, lda, stridea, b, ldb, strideb);
}
