// y := alpha*A*x + beta*B*x for two general m-by-n matrices of the same type and storage, every
// member of the ge_sum_mv table, from the engine of matvec2.hpp. y is output only.
//
// Order of the checks: an _x form reports a prec outside 211 to 214 first (-14, its 32 bits
// zero-extended); then m = 0, or n = 0 with m < 0, returns silently; then order not 101/102 (-1,
// zero-extended), m < 0 (-2), n < 0 (-3), lda below the row length (n row-major, m column-major;
// -6), ldb below it (-11), incx = 0 (-8), incy = 0 (-13); the first failure is reported and y is
// left untouched. With n = 0 and m > 0 every output is the empty sum: +0 in every part.
// Cases: a scalar 0 leaves its matrix unread and its side out, a scalar 1 takes the sum itself,
// any other value scales it; both 0 store +0 and read nothing.
#include "xblas/kernel/default/matvec2.hpp"

namespace vek::xblas::mv2 {
namespace {

template <class T, class A, class X, terms O>
void ge_sum_mv_entry(const char* name, bool plain, int prec, int order, i64 m, i64 n, scalar_arg<T> alpha_arg,
                     const A* a, i64 lda, const X* x, i64 incx, scalar_arg<T> beta_arg, const A* b, i64 ldb, T* y,
                     i64 incy) {
  using M = member<family::sum_mv, T, A, X, O>;
  arith r = plain_arith<T>;
  if (!plain && !arith_of<T>(prec, r)) return report(name, 14, mv::enum_value(prec));
  if (m == 0 || (n == 0 && m < 0)) return;
  if (order != order_row && order != order_col) return report(name, 1, mv::enum_value(order));
  if (m < 0) return report(name, 2, m);
  if (n < 0) return report(name, 3, n);
  i64 line = order == order_row ? n : m;
  if (lda < line) return report(name, 6, lda);
  if (ldb < line) return report(name, 11, ldb);
  if (incx == 0) return report(name, 8, incx);
  if (incy == 0) return report(name, 13, incy);

  strided<T> ys(y, m, incy);
  T alpha = scalar_value<T>(alpha_arg), beta = scalar_value<T>(beta_arg);
  cls ca = class_of(alpha), cb = class_of(beta);
  if (n == 0 || (ca == cls::zero && cb == cls::zero)) {
    for (i64 k = 0; k < m; ++k) ys[k] = T{};
    return;
  }
  bool rows = order == order_row;
  const X* x0 = first_of(x, n, incx);
  with_arith<T>(r, [&](auto path) {
    sum_outputs<M, path()>(a, b, rows ? lda : 1, rows ? ldb : 1, rows ? 1 : lda, rows ? 1 : ldb, x0, incx, m, n, ys,
                           ca, cb, alpha, beta);
  });
}

}  // namespace
}  // namespace vek::xblas::mv2

#define VEK_XBLAS_DEFINE_GE_SUM_MV(name, T, A, X, forms, O)                                                    \
  VEK_API void vek_xblas_qj_BLAS_##name##_x(VEK_XBLAS_GE_SUM_MV_ARGS(T, A, X), int prec) {                     \
    vek::xblas::mv2::ge_sum_mv_entry<T, A, X, vek::xblas::mv::terms::O>("BLAS_" #name, false, prec, order, m, n, \
                                                                         alpha, a, lda, x, incx, beta, b, ldb, y, \
                                                                         incy);                                   \
  }                                                                                                            \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_GE_SUM_MV_ARGS(T, A, X)) {              \
    vek::xblas::mv2::ge_sum_mv_entry<T, A, X, vek::xblas::mv::terms::O>("BLAS_" #name, true, 0, order, m, n,     \
                                                                         alpha, a, lda, x, incx, beta, b, ldb, y, \
                                                                         incy);                                   \
  })
VEK_XBLAS_GE_SUM_MV_MEMBERS(VEK_XBLAS_DEFINE_GE_SUM_MV)
