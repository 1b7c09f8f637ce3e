// C := alpha·op(A) + beta·op(B), double-precision.
#include "trans/kernel/default/omatadd.hpp"

// For real elements R acts as N and C as T; transa T with transb N gives code 0x12, so B enters
// first, untransposed.
VEK_API void vek_trans_qj_vek_domatadd(char ordering, char transa, char transb, uint64_t rows, uint64_t cols,
                                   double alpha, const double* a, uint64_t lda, double beta, const double* b, uint64_t ldb,
                                   double* c, uint64_t ldc) {
  vek::trans::omatadd(ordering, transa, transb, rows, cols, alpha, a, lda, beta, b, ldb, c, ldc);
}
