/* The core's general matrix-vector products vek_blas_{s,d,c,z}gemv, which the triangular solves of
   the kernel library call for their coupling updates, and their test control: a record of the
   calls that reached the library's x?gemv. */
#ifndef VEK_CORE_BLAS2_H
#define VEK_CORE_BLAS2_H

#include <stdint.h>

#include "common/vek_kernel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

void vek_blas_sgemv(const char* trans, const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                    const int64_t* lda, const float* x, const int64_t* incx, const float* beta, float* y,
                    const int64_t* incy, int64_t trans_len);
void vek_blas_dgemv(const char* trans, const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                    const int64_t* lda, const double* x, const int64_t* incx, const double* beta, double* y,
                    const int64_t* incy, int64_t trans_len);
void vek_blas_cgemv(const char* trans, const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                    const vek_complex8* a, const int64_t* lda, const vek_complex8* x, const int64_t* incx,
                    const vek_complex8* beta, vek_complex8* y, const int64_t* incy, int64_t trans_len);
void vek_blas_zgemv(const char* trans, const int64_t* m, const int64_t* n, const vek_complex16* alpha,
                    const vek_complex16* a, const int64_t* lda, const vek_complex16* x, const int64_t* incx,
                    const vek_complex16* beta, vek_complex16* y, const int64_t* incy, int64_t trans_len);

/* One recorded call (made after the argument checks, m = 0 and n = 0 included). */
typedef struct vek_core_gemv_call {
  char type;  /* 's', 'd', 'c', 'z' */
  char trans; /* the letter as passed */
  int64_t m, n, lda, incx, incy;
  const void* a;
  const void* x;
  const void* y;
} vek_core_gemv_call;

/* Start (on != 0, clearing the record) or stop recording; the number of calls recorded; call i. */
void vek_core_test_record_gemv(int on);
int64_t vek_core_test_gemv_calls(void);
vek_core_gemv_call vek_core_test_gemv_call(int64_t i);

#ifdef __cplusplus
}
#endif

#endif
