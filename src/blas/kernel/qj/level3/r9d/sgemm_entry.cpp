// The single-precision GEMM entry: the shared entry of gemm_engine.hpp run on the single rules
// record (single small-matrix dispatcher, plain GEMM, scaling of C, descriptor operations and
// loop engine). The roads and their order are those of every real GEMM entry: nothing for an
// empty C; the small-matrix kernels for m, n <= 10, 1 <= k <= 10 and beta exactly 1; otherwise
// beta applied to C once, nothing more for a zero alpha, the plain GEMM below one register block
// of the loaded set (8 x 4 x 4 in both single sets, which also keeps k <= 0 out of the engine) and
// the loop engine, on strategy 2 or 4 by the size of one B block, above it.
#include "blas/kernel/qj/level3/r9d/sgemm_engine.hpp"

VEK_API void vek_blas_qj_xsgemm(const char* transa, const char* transb, const vek_int* m, const vek_int* n,
                                const vek_int* k, const float* alpha, const float* a, const vek_int* lda,
                                const float* b, const vek_int* ldb, const float* beta, float* c,
                                const vek_int* ldc) {
  vek::gemm_engine::entry<vek::sgemm_engine::rules>({transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc});
}
