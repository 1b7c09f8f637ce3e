// The right side of the single-complex multiply and solve: the small-n kernels ctrmm_r?? and
// ctrsm_r?? (complex_tri_right_multiply.hpp, complex_tri_right_solve.hpp) and the blocked pieces
// of one diagonal block, ctrmm_r??_r and ctrsm_r??_r (the walks of tri_right_multiply.hpp and
// tri_right_solve.hpp on the single-complex engine, rows in chunks of 192).
#include "blas/kernel/qj/level3/r9d/complex_tri_driver.hpp"

namespace {

namespace c = vek::ctri;
using C = vek_complex8;
using E = c::engine<C>;

}  // namespace

#define VEK_CTR_RIGHT(name)                                                                                 \
  VEK_API void vek_blas_qj_ctrmm_##name(VEK_CTRI_RIGHT_ARGS(C)) {                                          \
    c::right_multiply<E, c::name>::kernel(diag, *m, *n, alpha, a, *lda, b, *ldb);                          \
  }                                                                                                         \
  VEK_API void vek_blas_qj_ctrmm_##name##_r(VEK_CTRI_RIGHT_ARGS(C), gemm_kernel_desc* desc) {              \
    c::right_multiply<E, c::name>::piece(diag, *m, *n, alpha, a, *lda, b, *ldb, desc);                     \
  }                                                                                                         \
  VEK_API void vek_blas_qj_ctrsm_##name(VEK_CTRI_RIGHT_ARGS(C)) {                                          \
    c::right_solve_kernels<E, c::name>::kernel(diag, *m, *n, alpha, a, *lda, b, *ldb);                     \
  }                                                                                                         \
  VEK_API void vek_blas_qj_ctrsm_##name##_r(VEK_CTRI_RIGHT_ARGS(C), gemm_kernel_desc* desc) {              \
    c::right_solve<E, c::name>::piece(diag, *m, *n, alpha, a, *lda, b, *ldb, desc);                        \
  }

VEK_CTR_RIGHT(rln)
VEK_CTR_RIGHT(rlt)
VEK_CTR_RIGHT(rlc)
VEK_CTR_RIGHT(run)
VEK_CTR_RIGHT(rut)
VEK_CTR_RIGHT(ruc)
