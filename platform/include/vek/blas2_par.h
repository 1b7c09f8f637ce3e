/* The threading layer's symmetric rank-1 and rank-2 updates and triangular multiply: each cuts the
   columns (updates) or result entries (multiply) into consecutive bands and runs the kernel
   library's slice body on every band on the core's pool (vek_thr_run). The arguments are those of
   the library's whole entries, every regular one by address; the thread count is
   vek_thr_max_threads(). Calls the bands cannot serve (incx or incy zero, lda below max(1, n))
   go to the whole entry unsplit, which decides what they do; n <= 0 returns at once.

   The rank-1 bands equal the whole entry bit for bit; the rank-2 bands agree with it to rounding.
   The multiply equals the whole entry bit for bit on one band (one thread, or n = 1: the band is
   the whole entry's walk); on more bands each band adds the rest of its panel in one product, so
   the results agree with the whole entry to rounding only (the upper transposed and the lower
   cases differ in their last bits on two threads and more). The symmetric product has no slice body
   and always runs the whole entry. */
#ifndef VEK_CORE_BLAS2_PAR_H
#define VEK_CORE_BLAS2_PAR_H

#include <stdint.h>

#include "common/vek_kernel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

void vek_thr_dsyr(const char* uplo, const int64_t* n, const double* alpha, const double* x, const int64_t* incx,
                  double* a, const int64_t* lda);
void vek_thr_ssyr(const char* uplo, const int64_t* n, const float* alpha, const float* x, const int64_t* incx,
                  float* a, const int64_t* lda);
void vek_thr_dsyr2(const char* uplo, const int64_t* n, const double* alpha, const double* x, const int64_t* incx,
                   const double* y, const int64_t* incy, double* a, const int64_t* lda);
void vek_thr_ssyr2(const char* uplo, const int64_t* n, const float* alpha, const float* x, const int64_t* incx,
                   const float* y, const int64_t* incy, float* a, const int64_t* lda);
void vek_thr_dsymv(const char* uplo, const int64_t* n, const double* alpha, const double* a, const int64_t* lda,
                   const double* x, const int64_t* incx, const double* beta, double* y, const int64_t* incy);
void vek_thr_ssymv(const char* uplo, const int64_t* n, const float* alpha, const float* a, const int64_t* lda,
                   const float* x, const int64_t* incx, const float* beta, float* y, const int64_t* incy);

/* x := op(A)*x. Before any band starts, x is copied contiguously in logical order (x(1) first,
   so in reverse address order for incx < 0); every band reads its products' vector from that
   copy and writes only its own entries of x. */
void vek_thr_strmv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const float* a,
                   const int64_t* lda, float* x, const int64_t* incx);
void vek_thr_dtrmv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const double* a,
                   const int64_t* lda, double* x, const int64_t* incx);
void vek_thr_ctrmv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const vek_complex8* a,
                   const int64_t* lda, vek_complex8* x, const int64_t* incx);
void vek_thr_ztrmv(const char* uplo, const char* trans, const char* diag, const int64_t* n, const vek_complex16* a,
                   const int64_t* lda, vek_complex16* x, const int64_t* incx);

/* Band i of a run of n entries cut into bands consecutive bands of at least one entry each, for
   the work profile of the call (the entry at the heavy end costs about n, at the light end about
   1): the first entry of band i, 0-based; band i is [vek_thr_band_start(.., i), .. (i + 1)).
   heavy_first nonzero: the first entries cost most. Exported for the tests. */
int64_t vek_thr_band_start(int64_t n, int bands, int heavy_first, int i);

#ifdef __cplusplus
}
#endif

#endif
