// Placeholder definitions that keep the library loadable while the real routines are written.
// Delete a line when its routine is defined elsewhere; delete the file when it is empty.
#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "common/vek_types.hpp"

VEK_API void vek_blas_qj_dgemm_mscale(const vek_int* m, const vek_int* n, const double* beta, double* c, const vek_int* ldc) {  }
VEK_API void vek_blas_qj_dgemm_pst(const char* transa, const char* transb, const vek_int* m, const vek_int* n, const vek_int* k, const double* alpha, const double* a, const vek_int* lda, const double* b, const vek_int* ldb, const double* beta, double* c, const vek_int* ldc) {  }
