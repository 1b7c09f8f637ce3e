// Exports of the three-multiplication complex GEMM: the entries of both precisions and the plane
// packers, the A-side and B-side member of each letter one body (gemm3m.hpp) under two names.
#include "blas/kernel/qj/level3/r9d/gemm3m.hpp"

#include "blas/kernel/qj/level3/r9d/gemm3m.h"

using vek::opt::trans;

#define GEMM3M_ENTRY(p, R)                                                                                        \
  VEK_API void vek_blas_qj_x##p##gemm3m(VEK_GEMM3M_ARGS(vek::complex_t<R>, vek::complex_t<R>)) {                 \
    vek::gemm3m::gemm3m<R>(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);                        \
  }
#define GEMM3M_PACKER(name, R, op)                                                                                \
  VEK_API VEK_GEMM3M_PACKER(R, vek::complex_t<R>, name) {                                                         \
    vek::gemm3m::pack_planes<R, op>(rows, cols, x, ldx, r0, c0, re, im, sum);                                     \
  }

GEMM3M_ENTRY(z, double)
GEMM3M_ENTRY(c, float)

// clang-format off
/*            exported name                     real     letter */
GEMM3M_PACKER(vek_blas_qj_zgemm3m_copyan,       double,  trans::n)
GEMM3M_PACKER(vek_blas_qj_zgemm3m_copyat,       double,  trans::t)
GEMM3M_PACKER(vek_blas_qj_zgemm3m_copyac,       double,  trans::c)
GEMM3M_PACKER(vek_blas_qj_zgemm3m_copybn,       double,  trans::n)
GEMM3M_PACKER(vek_blas_qj_zgemm3m_copybt,       double,  trans::t)
GEMM3M_PACKER(vek_blas_qj_zgemm3m_copybc,       double,  trans::c)
GEMM3M_PACKER(vek_blas_qj_cgemm3m_copyan,       float,   trans::n)
GEMM3M_PACKER(vek_blas_qj_cgemm3m_copyat,       float,   trans::t)
GEMM3M_PACKER(vek_blas_qj_cgemm3m_copyac,       float,   trans::c)
GEMM3M_PACKER(vek_blas_qj_cgemm3m_copybn,       float,   trans::n)
GEMM3M_PACKER(vek_blas_qj_cgemm3m_copybt,       float,   trans::t)
GEMM3M_PACKER(vek_blas_qj_cgemm3m_copybc,       float,   trans::c)
// clang-format on
