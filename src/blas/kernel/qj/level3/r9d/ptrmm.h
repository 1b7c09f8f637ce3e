/* Exports of the TRMM on a triangle in packed column storage, double and single precision. */
#ifndef VEK_PTRMM_H
#define VEK_PTRMM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One piece of a packed triangle into a dense panel: uplo, diag, kind (0 diagonal block, else a
   strip), column-advance base a, rows, cols, src (the piece's first stored element), dst, ldd. */
void vek_blas_qj_dptrmm_copya(const char* uplo, const char* diag, int32_t kind, int64_t a, int64_t rows,
                              int64_t cols, const double* src, double* dst, int64_t ldd);
void vek_blas_qj_sptrmm_copya(const char* uplo, const char* diag, int32_t kind, int64_t a, int64_t rows,
                              int64_t cols, const float* src, float* dst, int64_t ldd);

/* Unblocked packed TRMM: side, uplo, transa, diag, m, n, alpha, ap, b, ldb. */
void vek_blas_qj_dptrmm_pst(const char* side, const char* uplo, const char* transa, const char* diag,
                            const int64_t* m, const int64_t* n, const double* alpha, const double* ap, double* b,
                            const int64_t* ldb);
void vek_blas_qj_sptrmm_pst(const char* side, const char* uplo, const char* transa, const char* diag,
                            const int64_t* m, const int64_t* n, const float* alpha, const float* ap, float* b,
                            const int64_t* ldb);

/* Packed TRMM drivers (dense panels through the full-storage TRMM and GEMM): side, uplo, transa,
   diag, m, n, alpha, ap, b, ldb. */
void vek_blas_qj_xdptrmm(const char* side, const char* uplo, const char* transa, const char* diag, const int64_t* m,
                         const int64_t* n, const double* alpha, const double* ap, double* b, const int64_t* ldb);
void vek_blas_qj_xsptrmm(const char* side, const char* uplo, const char* transa, const char* diag, const int64_t* m,
                         const int64_t* n, const float* alpha, const float* ap, float* b, const int64_t* ldb);

#ifdef __cplusplus
}
#endif

#endif
