// The single-precision loop engine: the shared engine of gemm_engine.hpp run on the single rules
// record. Its eight strategies, their blocking loops, the beta step, the reuse of the packed
// block in strategies 128 and 256 (panels placed at panel index times panel length, whatever the
// depth of the current block) and the path without buffers of strategies 8, 16, 32 and 64 are
// those of the double engine; the loaded descriptor supplies the 8 x 4 register block.
#include "blas/kernel/qj/level3/r9d/sgemm_engine.hpp"

VEK_API int32_t vek_blas_qj_xsgemm_par(const char* transa, const char* transb, const vek_int* m, const vek_int* n,
                                       const vek_int* k, const float* alpha, const float* a, const vek_int* lda,
                                       const float* b, const vek_int* ldb, const float* beta, float* c,
                                       const vek_int* ldc, int32_t strategy, gemm_kernel_desc* desc) {
  return vek::gemm_engine::engine<vek::sgemm_engine::rules>({transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c,
                                                             ldc},
                                                            strategy, desc);
}
