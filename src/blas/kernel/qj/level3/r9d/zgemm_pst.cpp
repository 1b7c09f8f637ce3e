// The plain double-complex GEMM on unpacked operands (the fallback of the complex GEMM engine).
#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "blas/kernel/qj/level3/r9d/complex_pst.hpp"

VEK_API void vek_blas_qj_zgemm_pst(const char* transa, const char* transb, const int64_t* m, const int64_t* n,
                                   const int64_t* k, const vek_complex16* alpha, const vek_complex16* a,
                                   const int64_t* lda, const vek_complex16* b, const int64_t* ldb,
                                   const vek_complex16* beta, vek_complex16* c, const int64_t* ldc) {
  vek::complex_pst::pst(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}
