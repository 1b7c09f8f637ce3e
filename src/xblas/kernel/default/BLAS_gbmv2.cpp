// y := alpha*op(A)*(head_x + tail_x) + beta*y for an m-by-n band matrix with kl sub- and ku
// super-diagonals in band storage, every member of the gbmv2 table, from the engine of
// matvec2.hpp; each output gets a head sum over head_x and a tail sum over tail_x.
//
// Storage: column-major holds A(i, j) at (ku + i - j) + j*lda, row-major at (kl + j - i) + i*lda;
// only band elements are read. Checks, the first failing one reported and nothing touched:
// order not 101/102 (-1) and trans not 111/112/113 (-2), both zero-extended; m < 0 (-3); n < 0
// (-4); kl < 0 or kl >= m (-5); ku < 0 or ku >= n (-6); lda <= kl + ku (-9); incx = 0 (-12);
// incy = 0 (-15). An _x form with a prec outside 211 to 214 returns before any check.
// Outputs: trans 111 takes row i over the columns max(0, i - kl) .. min(n - 1, i + ku), the
// others column j over the rows max(0, j - ku) .. min(m - 1, j + kl), in increasing index; an
// empty range sums to zero. Cases: alpha = 0 with beta = 1 returns; alpha = 0 stores beta*y (+0
// when beta = 0 too) and reads neither A nor x; beta = 0 stores the alpha part and does not read
// y; otherwise beta*y + (alpha*H + alpha*T).
#include "xblas/kernel/default/matvec2.hpp"

namespace vek::xblas::mv2 {
namespace {

template <class T, class A, class X, terms O>
void gbmv2_entry(const char* name, bool plain, int prec, int order, int trans, i64 m, i64 n, i64 kl, i64 ku,
                 scalar_arg<T> alpha_arg, const A* a, i64 lda, const X* head_x, const X* tail_x, i64 incx,
                 scalar_arg<T> beta_arg, T* y, i64 incy) {
  using M = member<family::gbmv2, T, A, X, O>;
  arith r;
  if (!mv::body_of<T>(plain, prec, r)) return;
  if (order != order_row && order != order_col) return report(name, 1, mv::enum_value(order));
  if (trans != trans_none && trans != trans_trans && trans != trans_conj)
    return report(name, 2, mv::enum_value(trans));
  if (m < 0) return report(name, 3, m);
  if (n < 0) return report(name, 4, n);
  if (kl < 0 || kl >= m) return report(name, 5, kl);
  if (ku < 0 || ku >= n) return report(name, 6, ku);
  if (lda <= kl + ku) return report(name, 9, lda);
  if (incx == 0) return report(name, 12, incx);
  if (incy == 0) return report(name, 15, incy);

  T alpha = scalar_value<T>(alpha_arg), beta = scalar_value<T>(beta_arg);
  cls ca = class_of(alpha), cb = class_of(beta);
  if (ca == cls::zero && is_one(beta)) return;
  // Only the zero class of alpha selects a case: alpha = 1 scales like any other value.
  if (ca == cls::one) ca = cls::other;

  bool transposed = trans != trans_none;
  i64 count_out = transposed ? n : m, lenx = transposed ? m : n;
  // The output's terms lie in its own stored line when row-major meets no transpose or
  // column-major meets a transpose; they step by 1 there and by lda - 1 across the lines.
  bool along = (order == order_row) != transposed;
  i64 step = along ? 1 : lda - 1;
  const X* u0 = first_of(head_x, lenx, incx);
  const X* v0 = first_of(tail_x, lenx, incx);
  strided<T> ys(y, count_out, incy);
  mv::band_walk<A, X> w{a,
                        u0,
                        incx,
                        transposed ? ku : kl,
                        transposed ? kl : ku,
                        lenx - 1,
                        order == order_row ? kl : ku,
                        lda,
                        along};
  with_arith<T>(r, [&](auto path) {
    run_two_part<M, path()>(w, trans == trans_conj, count_out, step, u0, v0, incx, ys, ca, cb, alpha, beta);
  });
}

}  // namespace
}  // namespace vek::xblas::mv2

#define VEK_XBLAS_DEFINE_GBMV2(name, T, A, X, forms, O)                                                         \
  VEK_API void vek_xblas_qj_BLAS_##name##_x(VEK_XBLAS_GBMV2_ARGS(T, A, X), int prec) {                          \
    vek::xblas::mv2::gbmv2_entry<T, A, X, vek::xblas::mv::terms::O>("BLAS_" #name "_x", false, prec, order,      \
                                                                     trans, m, n, kl, ku, alpha, a, lda, head_x,  \
                                                                     tail_x, incx, beta, y, incy);                \
  }                                                                                                             \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_GBMV2_ARGS(T, A, X)) {                   \
    vek::xblas::mv2::gbmv2_entry<T, A, X, vek::xblas::mv::terms::O>("BLAS_" #name, true, 0, order, trans, m, n,  \
                                                                     kl, ku, alpha, a, lda, head_x, tail_x, incx, \
                                                                     beta, y, incy);                              \
  })
VEK_XBLAS_GBMV2_MEMBERS(VEK_XBLAS_DEFINE_GBMV2)
