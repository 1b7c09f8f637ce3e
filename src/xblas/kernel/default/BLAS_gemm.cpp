// C := alpha*op(A)*op(B) + beta*C, every member of the gemm table, from the engine of matmul.hpp.
//
// Checks, the first failing one reported (minus its position, its value) and C untouched:
// m < 0 (-4), n < 0 (-5), k < 0 (-6), ldc (-14; against m in column-major order 102, n in every
// other order), lda (-9; against the stored rows of A: m or k by order and transa), ldb (-11).
// An _x form with a prec outside 211 to 214 returns at once, unchecked and silent.
// Addressing: order 102 is column-major, every other order row-major; a trans other than 111
// transposes, 113 also conjugates a complex operand.
// Quick returns, C untouched: m = 0 or n = 0; beta = 1 with alpha = 0 or k = 0. With k = 0 and any
// other beta the call runs the zero body (C := beta*C, or +0 for beta = 0), as C := alpha*0 + beta*C.
#include "xblas/kernel/default/matmul.hpp"

namespace vek::xblas::mm {
namespace {

template <class T, class A, class B, first F>
void gemm_entry(const char* name, bool plain, int prec, int order, int transa, int transb, i64 m, i64 n, i64 k,
                scalar_arg<T> alpha_arg, const A* a, i64 lda, const B* b, i64 ldb, scalar_arg<T> beta_arg, T* c,
                i64 ldc) {
  using M = member<T, A, B, F>;
  arith r;
  if (!mv::body_of<T>(plain, prec, r)) return;
  bool col = order == order_col, ta = transa != trans_none, tb = transb != trans_none;
  if (m < 0) return report(name, 4, m);
  if (n < 0) return report(name, 5, n);
  if (k < 0) return report(name, 6, k);
  if (col ? ldc < m : ldc < n) return report(name, 14, ldc);
  if (col == ta ? lda < k : lda < m) return report(name, 9, lda);
  if (col == tb ? ldb < n : ldb < k) return report(name, 11, ldb);
  if (m == 0 || n == 0) return;

  T alpha = scalar_value<T>(alpha_arg), beta = scalar_value<T>(beta_arg);
  body bd = body_of_scalars(alpha, beta);
  if (k == 0 && forms_sums(bd)) bd = is_zero(beta) ? body::zero_beta0 : body::zero;
  if ((bd == body::zero) && is_one(beta)) return;

  // op(A)(i, l) at a[i*p + l*q]; op(B)(l, j) at b[j*col_step + l*depth_step]; C(i, j) at
  // c[i*c_row + j*c_col].
  walk<A, B, T> w{};
  w.a = a;
  w.p = col != ta ? 1 : lda;
  w.q = col != ta ? lda : 1;
  w.symmetric = false;
  w.conj_lead = transa == trans_conj;
  w.b = b;
  w.col_step = col != tb ? ldb : 1;
  w.depth_step = col != tb ? 1 : ldb;
  w.c = c;
  w.c_row = col ? 1 : ldc;
  w.c_col = col ? ldc : 1;
  w.rows = m;
  w.cols = n;
  w.depth = k;
  w.conj_b = transb == trans_conj;
  run_in<M>(r, w, bd, scalars<T>(alpha, beta));
}

}  // namespace
}  // namespace vek::xblas::mm

#define VEK_XBLAS_DEFINE_GEMM(name, T, A, B, forms, F)                                                         \
  VEK_API void vek_xblas_qj_BLAS_##name##_x(VEK_XBLAS_GEMM_ARGS(T, A, B), int prec) {                          \
    vek::xblas::mm::gemm_entry<T, A, B, vek::xblas::mm::first::F>("BLAS_" #name "_x", false, prec, order,      \
                                                                   transa, transb, m, n, k, alpha, a, lda, b, \
                                                                   ldb, beta, c, ldc);                         \
  }                                                                                                            \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_GEMM_ARGS(T, A, B)) {                   \
    vek::xblas::mm::gemm_entry<T, A, B, vek::xblas::mm::first::F>("BLAS_" #name, true, 0, order, transa,       \
                                                                   transb, m, n, k, alpha, a, lda, b, ldb,     \
                                                                   beta, c, ldc);                              \
  })
VEK_XBLAS_GEMM_MEMBERS(VEK_XBLAS_DEFINE_GEMM)
