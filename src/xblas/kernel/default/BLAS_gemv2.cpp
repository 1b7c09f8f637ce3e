// y := alpha*op(A)*(head_x + tail_x) + beta*y for a general m-by-n matrix, every member of the
// gemv2 table, from the engine of matvec2.hpp; each output gets a head sum over head_x and a
// tail sum over tail_x, scaled apart and added only at the end.
//
// Checks, the first failing one reported (its position and value) and nothing touched: m < 0 (-3),
// n <= 0 (-4), incx = 0 (-10), incy = 0 (-13), lda < n for row-major or lda < m for every other
// order (-7). An _x form with a prec outside 211 to 214 returns before any check.
// Traversal: order 101 or 102 with trans 111 takes the m rows as outputs; every other pair
// takes the n columns (an unrecognised order as column-major); trans 113 conjugates a complex A.
// Cases: alpha = 0 stores beta*y, or +0 when beta = 0 too, and reads neither A nor x; beta = 0
// does not read y; alpha = 1 adds the sums unscaled.
#include "xblas/kernel/default/matvec2.hpp"

namespace vek::xblas::mv2 {
namespace {

template <class T, class A, class X, terms O>
void gemv2_entry(const char* name, bool plain, int prec, int order, int trans, i64 m, i64 n,
                 scalar_arg<T> alpha_arg, const A* a, i64 lda, const X* head_x, const X* tail_x, i64 incx,
                 scalar_arg<T> beta_arg, T* y, i64 incy) {
  using M = member<family::gemv2, T, A, X, O>;
  arith r;
  if (!mv::body_of<T>(plain, prec, r)) return;
  if (m < 0) return report(name, 3, m);
  if (n <= 0) return report(name, 4, n);
  if (incx == 0) return report(name, 10, incx);
  if (incy == 0) return report(name, 13, incy);
  if (order == order_row ? lda < n : lda < m) return report(name, 7, lda);

  const auto [count_out, dot_length, out_step, term_step] = mv::dense_geometry_of(order, trans, m, n, lda);
  if (count_out == 0) return;

  T alpha = scalar_value<T>(alpha_arg), beta = scalar_value<T>(beta_arg);
  const X* u0 = first_of(head_x, dot_length, incx);
  const X* v0 = first_of(tail_x, dot_length, incx);
  strided<T> ys(y, count_out, incy);
  mv::dense_walk<A, X> w{a, out_step, term_step, u0, dot_length};
  with_arith<T>(r, [&](auto path) {
    run_two_part<M, path()>(w, trans == trans_conj, count_out, term_step, u0, v0, incx, ys, class_of(alpha),
                            class_of(beta), alpha, beta);
  });
}

}  // namespace
}  // namespace vek::xblas::mv2

#define VEK_XBLAS_DEFINE_GEMV2(name, T, A, X, forms, O)                                                        \
  VEK_API void vek_xblas_qj_BLAS_##name##_x(VEK_XBLAS_GEMV2_ARGS(T, A, X), int prec) {                         \
    vek::xblas::mv2::gemv2_entry<T, A, X, vek::xblas::mv::terms::O>("BLAS_" #name "_x", false, prec, order,     \
                                                                     trans, m, n, alpha, a, lda, head_x, tail_x, \
                                                                     incx, beta, y, incy);                       \
  }                                                                                                            \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_GEMV2_ARGS(T, A, X)) {                  \
    vek::xblas::mv2::gemv2_entry<T, A, X, vek::xblas::mv::terms::O>("BLAS_" #name, true, 0, order, trans, m, n, \
                                                                     alpha, a, lda, head_x, tail_x, incx, beta,  \
                                                                     y, incy);                                   \
  })
VEK_XBLAS_GEMV2_MEMBERS(VEK_XBLAS_DEFINE_GEMV2)
