// w := alpha*x + beta*y over every type combination, in one template over (w, x, y types) and
// arithmetic.
//
// Order: argument checks (incx = 0: -4, incy = 0: -7, incw = 0: -9, the first one only), then the
// quick return for n <= 0. Elements in increasing i; the inputs of element i are read before w_i
// is written, so w may be x or y itself. w_i = tmpx + tmpy (scaled_sum.hpp).
#include "xblas/kernel/default/scaled_sum.hpp"

namespace vek::xblas {
namespace {

template <class T, class X, class Y, arith A>
void waxpby_run(i64 n, T alpha, const X* x, i64 incx, T beta, const Y* y, i64 incy, T* w, i64 incw) {
  scaled_loop<T, A, first_term::alpha>(n, alpha, strided<const X>(x, n, incx), beta, strided<const Y>(y, n, incy),
                                       strided<T>(w, n, incw));
}

template <class T, class X, class Y>
void waxpby_entry(const char* name, bool plain, int prec, i64 n, scalar_arg<T> alpha_arg, const X* x, i64 incx,
                  scalar_arg<T> beta_arg, const Y* y, i64 incy, T* w, i64 incw) {
  arith a = plain_arith<T>;
  if (!plain && !arith_of<T>(prec, a)) return;
  if (incx == 0) return report(name, 4, incx);
  if (incy == 0) return report(name, 7, incy);
  if (incw == 0) return report(name, 9, incw);
  if (n <= 0) return;
  T alpha = scalar_value<T>(alpha_arg), beta = scalar_value<T>(beta_arg);
  with_arith<T>(a, [&](auto path) { waxpby_run<T, X, Y, path()>(n, alpha, x, incx, beta, y, incy, w, incw); });
}

}  // namespace
}  // namespace vek::xblas

#define VEK_XBLAS_DEFINE_WAXPBY(name, T, X, Y, forms)                                                          \
  VEK_API void vek_xblas_qj_BLAS_##name##_x(VEK_XBLAS_WAXPBY_ARGS(T, X, Y), int prec) {                        \
    vek::xblas::waxpby_entry<T, X, Y>("BLAS_" #name "_x", false, prec, n, alpha, x, incx, beta, y, incy, w, incw); \
  }                                                                                                             \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_WAXPBY_ARGS(T, X, Y)) {                  \
    vek::xblas::waxpby_entry<T, X, Y>("BLAS_" #name, true, 0, n, alpha, x, incx, beta, y, incy, w, incw);       \
  })
VEK_XBLAS_WAXPBY_MEMBERS(VEK_XBLAS_DEFINE_WAXPBY)
