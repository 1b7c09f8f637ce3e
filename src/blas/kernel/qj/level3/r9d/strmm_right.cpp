// The right-side single-precision multiply B := alpha*B*op(A): the small-n kernels strmm_rln,
// _rlt, _run, _rut and the blocked pieces of one diagonal block strmm_rln_r, _rlt_r, _run_r,
// _rut_r, all from the right-side multiply template (tri_right_multiply.hpp).
#include "blas/kernel/qj/level3/r9d/strmm_right.hpp"

namespace s = vek::strmm;

#define VEK_STRMM_RIGHT_MEMBER(name)                                                                       \
  VEK_API void vek_blas_qj_strmm_##name(VEK_STRMM_RIGHT_ARGS) {                                            \
    s::right<s::name>::kernel(diag, *m, *n, alpha, a, *lda, b, *ldb);                                      \
  }                                                                                                        \
  VEK_API void vek_blas_qj_strmm_##name##_r(VEK_STRMM_RIGHT_ARGS, gemm_kernel_desc* desc) {                \
    s::right<s::name>::piece(diag, *m, *n, alpha, a, *lda, b, *ldb, desc);                                 \
  }

VEK_STRMM_RIGHT_MEMBER(rln)
VEK_STRMM_RIGHT_MEMBER(rlt)
VEK_STRMM_RIGHT_MEMBER(run)
VEK_STRMM_RIGHT_MEMBER(rut)
