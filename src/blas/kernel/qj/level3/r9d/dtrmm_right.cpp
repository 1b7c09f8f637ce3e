// The right-side double multiply B := alpha*B*op(A): the small-n kernels dtrmm_rln, _rlt, _run,
// _rut and the blocked pieces of one diagonal block dtrmm_rln_r, _rlt_r, _run_r, _rut_r, all from
// the right-side multiply template (tri_right_multiply.hpp).
#include "blas/kernel/qj/level3/r9d/dtrmm_right.hpp"

namespace dm = vek::dtrmm;
namespace mm = vek::tri::multiply_members;

#define VEK_DTRMM_RIGHT_MEMBER(name)                                                                       \
  VEK_API void vek_blas_qj_dtrmm_##name(VEK_DTRMM_RIGHT_ARGS) {                                            \
    dm::right<mm::name>::kernel(diag, *m, *n, alpha, a, *lda, b, *ldb);                                    \
  }                                                                                                        \
  VEK_API void vek_blas_qj_dtrmm_##name##_r(VEK_DTRMM_RIGHT_ARGS, gemm_kernel_desc* desc) {                \
    dm::right<mm::name>::piece(diag, *m, *n, alpha, a, *lda, b, *ldb, desc);                                 \
  }

VEK_DTRMM_RIGHT_MEMBER(rln)
VEK_DTRMM_RIGHT_MEMBER(rlt)
VEK_DTRMM_RIGHT_MEMBER(run)
VEK_DTRMM_RIGHT_MEMBER(rut)
