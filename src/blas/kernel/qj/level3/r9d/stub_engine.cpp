// Placeholder definitions that keep the library loadable while the real routines are written.
#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "common/vek_types.hpp"

// Double-precision product entries with constant behaviour: neither reads an argument or writes to
// c, so beta is not applied either and C keeps its contents.
VEK_API void vek_blas_qj_xdgemm(const char* transa, const char* transb, const vek_int* m, const vek_int* n, const vek_int* k, const double* alpha, const double* a, const vek_int* lda, const double* b, const vek_int* ldb, const double* beta, double* c, const vek_int* ldc) {  }
// Returns 1 for every input, whatever the strategy or descriptor.
VEK_API int32_t vek_blas_qj_xdgemm_par(const char* transa, const char* transb, const vek_int* m, const vek_int* n, const vek_int* k, const double* alpha, const double* a, const vek_int* lda, const double* b, const vek_int* ldb, const double* beta, double* c, const vek_int* ldc, int32_t strategy, gemm_kernel_desc* desc) { return 1; }
