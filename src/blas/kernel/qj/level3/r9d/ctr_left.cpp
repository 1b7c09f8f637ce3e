// The left side of the single-complex multiply and solve, alpha already in B: the column kernels
// ctrmm_l?? and ctrsm_l?? (complex_tri_left.hpp) and the recursions over them, ctrmm_l??_r and
// ctrsm_l??_r (tri_left_recursion.hpp). A multiply takes the rest first, then the coupling GEMM
// with alpha 1 reading the split rows while they still hold their inputs, then the split part; a
// solve takes the split part first, then the coupling GEMM with alpha -1, then the rest.
#include "blas/kernel/qj/level3/r9d/complex_tri_engine.hpp"
#include "blas/kernel/qj/level3/r9d/complex_tri_left.hpp"

namespace {

namespace c = vek::ctri;
using C = vek_complex8;

}  // namespace

// operation (trmm multiply, trsm solve), member, stored triangle upper, loop form, op(A)
#define VEK_CTR_LEFT(o, op_kind, name, upper, form, op)                                                         \
  VEK_API void vek_blas_qj_c##o##_##name(VEK_CTRI_LEFT_ARGS(C)) {                                              \
    c::left_kernel<C, c::left_op::op_kind, upper, c::loop_form::form, c::left_op_a::op == c::left_op_a::c>(    \
        diag, *m, *n, a, *lda, b, *ldb);                                                                        \
  }                                                                                                             \
  VEK_API void vek_blas_qj_c##o##_##name##_r(VEK_CTRI_LEFT_ARGS(C)) {                                          \
    c::run_left<c::left_rule<C, vek::tri::left_order::op_kind, upper, c::left_op_a::op, vek_blas_qj_c##o##_##name>>( \
        diag, m, n, a, lda, b, ldb);                                                                            \
  }
#define VEK_CTR_LEFT_SET(o, op_kind)                \
  VEK_CTR_LEFT(o, op_kind, lln, false, update, n)   \
  VEK_CTR_LEFT(o, op_kind, llt, false, inner, t)    \
  VEK_CTR_LEFT(o, op_kind, llc, false, inner, c)    \
  VEK_CTR_LEFT(o, op_kind, lun, true, update, n)    \
  VEK_CTR_LEFT(o, op_kind, lut, true, inner, t)     \
  VEK_CTR_LEFT(o, op_kind, luc, true, inner, c)

VEK_CTR_LEFT_SET(trmm, multiply)
VEK_CTR_LEFT_SET(trsm, solve)
