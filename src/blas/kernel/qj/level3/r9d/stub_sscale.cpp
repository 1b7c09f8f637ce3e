// Placeholder definitions that keep the library loadable while the real routines are written.
// Delete a line when its routine is defined elsewhere; delete the file when it is empty.
#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "common/vek_types.hpp"

VEK_API void vek_blas_qj_sgemm_mscale(const vek_int* m, const vek_int* n, const float* beta, float* c, const vek_int* ldc) {  }
VEK_API void vek_blas_qj_sgemm_pst(const char* transa, const char* transb, const vek_int* m, const vek_int* n, const vek_int* k, const float* alpha, const float* a, const vek_int* lda, const float* b, const vek_int* ldb, const float* beta, float* c, const vek_int* ldc) {  }
