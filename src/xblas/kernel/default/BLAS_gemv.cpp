// y := alpha*op(A)*x + beta*y for a general m-by-n matrix, every member of the gemv table, from
// the engine of matvec.hpp.
//
// Checks, the first failing one reported (its position and value) and nothing touched: m < 0 (-3),
// n <= 0 (-4), incx = 0 (-9), incy = 0 (-12), lda < n for row-major or lda < m for every other
// order (-7; the traversal reads A(k, t) at k*lda + t for an unrecognised order, so the check
// guards that read too). An _x form with a prec outside 211 to 214 returns before any check.
// Traversal: order 101 or 102 with trans 111 takes the m rows as outputs; every other pair
// takes the n columns (an unrecognised order as column-major); trans 113 conjugates a complex A.
// Cases: alpha = 0 with beta = 0 stores +0 and reads nothing; alpha = 0 stores beta*y; beta = 0
// stores s (alpha = 1) or alpha*s without reading y; otherwise alpha*s + beta*y.
#include "xblas/kernel/default/matvec.hpp"

namespace vek::xblas::mv {
namespace {

template <class T, class A, class X, terms O>
void gemv_entry(const char* name, bool plain, int prec, int order, int trans, i64 m, i64 n, scalar_arg<T> alpha_arg,
                const A* a, i64 lda, const X* x, i64 incx, scalar_arg<T> beta_arg, T* y, i64 incy) {
  using M = member<T, A, X, shape::general, O>;
  arith r;
  if (!body_of<T>(plain, prec, r)) return;
  if (m < 0) return report(name, 3, m);
  if (n <= 0) return report(name, 4, n);
  if (incx == 0) return report(name, 9, incx);
  if (incy == 0) return report(name, 12, incy);
  if (order == order_row ? lda < n : lda < m) return report(name, 7, lda);

  const auto [count_out, dot_length, out_step, term_step] = dense_geometry_of(order, trans, m, n, lda);
  if (count_out == 0) return;

  T alpha = scalar_value<T>(alpha_arg), beta = scalar_value<T>(beta_arg);
  scalars c = is_zero(alpha)  ? (is_zero(beta) ? scalars::zero : scalars::beta_only)
              : is_zero(beta) ? (is_one(alpha) ? scalars::sum_only : scalars::alpha_only)
                              : scalars::general;
  strided<const X> xs(x, dot_length, incx);
  strided<T> ys(y, count_out, incy);
  dense_walk<A, X> w{a, out_step, term_step, &xs[0], dot_length};
  with_arith<T>(r, [&](auto path) {
    run<M, path()>(w, trans == trans_conj, count_out, term_step, incx, ys, c, alpha, beta);
  });
}

}  // namespace
}  // namespace vek::xblas::mv

#define VEK_XBLAS_DEFINE_GEMV(name, T, A, X, forms, O)                                                        \
  VEK_API void vek_xblas_qj_BLAS_##name##_x(VEK_XBLAS_GEMV_ARGS(T, A, X), int prec) {                         \
    vek::xblas::mv::gemv_entry<T, A, X, vek::xblas::mv::terms::O>("BLAS_" #name "_x", false, prec, order, trans, \
                                                                   m, n, alpha, a, lda, x, incx, beta, y, incy); \
  }                                                                                                           \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_GEMV_ARGS(T, A, X)) {                  \
    vek::xblas::mv::gemv_entry<T, A, X, vek::xblas::mv::terms::O>("BLAS_" #name, true, 0, order, trans, m, n,   \
                                                                   alpha, a, lda, x, incx, beta, y, incy);      \
  })
VEK_XBLAS_GEMV_MEMBERS(VEK_XBLAS_DEFINE_GEMV)
