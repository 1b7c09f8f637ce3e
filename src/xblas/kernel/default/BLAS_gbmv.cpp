// y := alpha*op(A)*x + beta*y for an m-by-n band matrix with kl sub- and ku super-diagonals in
// band storage, every member of the gbmv table, from the engine of matvec.hpp.
//
// Storage: column-major holds A(i, j) at (ku + i - j) + j*lda, row-major at (kl + j - i) + i*lda;
// only band elements are read. Checks, the first failing one reported and nothing touched:
// order not 101/102 (-1) and trans not 111/112/113 (-2), both zero-extended; m < 0 (-3); n < 0
// (-4); kl < 0 or kl >= m (-5); ku < 0 or ku >= n (-6); lda <= kl + ku (-9); incx = 0 (-11);
// incy = 0 (-14). An _x form with a prec outside 211 to 214 returns before any check.
// Outputs: trans 111 takes row i over the columns max(0, i - kl) .. min(n - 1, i + ku), the
// others column j over the rows max(0, j - ku) .. min(m - 1, j + kl), in increasing index; an
// empty range sums to zero. Cases: alpha = 0 with beta = 1 returns; alpha = 0 stores beta*y (+0
// when beta = 0 too) and reads neither A nor x; beta = 0 stores alpha*s and does not read y;
// otherwise alpha*s + beta*y.
#include "xblas/kernel/default/matvec.hpp"

namespace vek::xblas::mv {
namespace {

template <class T, class A, class X, terms O>
void gbmv_entry(const char* name, bool plain, int prec, int order, int trans, i64 m, i64 n, i64 kl, i64 ku,
                scalar_arg<T> alpha_arg, const A* a, i64 lda, const X* x, i64 incx, scalar_arg<T> beta_arg, T* y,
                i64 incy) {
  using M = member<T, A, X, shape::band, O>;
  arith r;
  if (!body_of<T>(plain, prec, r)) return;
  if (order != order_row && order != order_col) return report(name, 1, enum_value(order));
  if (trans != trans_none && trans != trans_trans && trans != trans_conj) return report(name, 2, enum_value(trans));
  if (m < 0) return report(name, 3, m);
  if (n < 0) return report(name, 4, n);
  if (kl < 0 || kl >= m) return report(name, 5, kl);
  if (ku < 0 || ku >= n) return report(name, 6, ku);
  if (lda <= kl + ku) return report(name, 9, lda);
  if (incx == 0) return report(name, 11, incx);
  if (incy == 0) return report(name, 14, incy);

  T alpha = scalar_value<T>(alpha_arg), beta = scalar_value<T>(beta_arg);
  if (is_zero(alpha) && is_one(beta)) return;
  scalars c = is_zero(alpha)  ? (is_zero(beta) ? scalars::zero : scalars::beta_only)
              : is_zero(beta) ? scalars::alpha_only
                              : scalars::general;

  bool transposed = trans != trans_none;
  i64 count_out = transposed ? n : m, lenx = transposed ? m : n;
  // The output's terms lie in its own stored line when row-major meets no transpose or
  // column-major meets a transpose; they step by 1 there and by lda - 1 across the lines.
  bool along = (order == order_row) != transposed;
  i64 step = along ? 1 : lda - 1;
  strided<const X> xs(x, lenx, incx);
  strided<T> ys(y, count_out, incy);
  band_walk<A, X> w{a,
                    &xs[0],
                    incx,
                    transposed ? ku : kl,
                    transposed ? kl : ku,
                    lenx - 1,
                    order == order_row ? kl : ku,
                    lda,
                    along};
  with_arith<T>(r, [&](auto path) {
    run<M, path()>(w, trans == trans_conj, count_out, step, incx, ys, c, alpha, beta);
  });
}

}  // namespace
}  // namespace vek::xblas::mv

#define VEK_XBLAS_DEFINE_GBMV(name, T, A, X, forms, O)                                                          \
  VEK_API void vek_xblas_qj_BLAS_##name##_x(VEK_XBLAS_GBMV_ARGS(T, A, X), int prec) {                           \
    vek::xblas::mv::gbmv_entry<T, A, X, vek::xblas::mv::terms::O>("BLAS_" #name "_x", false, prec, order, trans,  \
                                                                   m, n, kl, ku, alpha, a, lda, x, incx, beta, y, \
                                                                   incy);                                         \
  }                                                                                                             \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_GBMV_ARGS(T, A, X)) {                    \
    vek::xblas::mv::gbmv_entry<T, A, X, vek::xblas::mv::terms::O>("BLAS_" #name, true, 0, order, trans, m, n, kl, \
                                                                   ku, alpha, a, lda, x, incx, beta, y, incy);    \
  })
VEK_XBLAS_GBMV_MEMBERS(VEK_XBLAS_DEFINE_GBMV)
