// y := alpha*x + beta*y over every type combination, in one template over (y, x types) and
// arithmetic.
//
// Order: argument checks (incx = 0: -4, then incy = 0: -7), then the quick return for n <= 0 or
// alpha = 0 with beta = 1 (x and y not read). Elements in increasing i, each y_i read once and
// then written once as tmpy + tmpx, tmpy = beta*y_i and tmpx = alpha*x_i (scaled_sum.hpp).
#include "xblas/kernel/default/scaled_sum.hpp"

namespace vek::xblas {
namespace {

template <class T, class X, arith A>
void axpby_run(i64 n, T alpha, const X* x, i64 incx, T beta, T* y, i64 incy) {
  scaled_loop<T, A, first_term::beta>(n, alpha, strided<const X>(x, n, incx), beta, strided<const T>(y, n, incy),
                                      strided<T>(y, n, incy));
}

template <class T, class X>
void axpby_entry(const char* name, bool plain, int prec, i64 n, scalar_arg<T> alpha_arg, const X* x, i64 incx,
                 scalar_arg<T> beta_arg, T* y, i64 incy) {
  arith a = plain_arith<T>;
  if (!plain && !arith_of<T>(prec, a)) return;
  if (incx == 0) return report(name, 4, incx);
  if (incy == 0) return report(name, 7, incy);
  if (n <= 0) return;
  T alpha = scalar_value<T>(alpha_arg), beta = scalar_value<T>(beta_arg);
  if (is_zero(alpha) && is_one(beta)) return;
  with_arith<T>(a, [&](auto path) { axpby_run<T, X, path()>(n, alpha, x, incx, beta, y, incy); });
}

}  // namespace
}  // namespace vek::xblas

#define VEK_XBLAS_DEFINE_AXPBY(name, T, X, forms)                                                  \
  VEK_API void vek_xblas_qj_BLAS_##name##_x(VEK_XBLAS_AXPBY_ARGS(T, X), int prec) {                \
    vek::xblas::axpby_entry<T, X>("BLAS_" #name "_x", false, prec, n, alpha, x, incx, beta, y, incy); \
  }                                                                                                 \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_AXPBY_ARGS(T, X)) {         \
    vek::xblas::axpby_entry<T, X>("BLAS_" #name, true, 0, n, alpha, x, incx, beta, y, incy);        \
  })
VEK_XBLAS_AXPBY_MEMBERS(VEK_XBLAS_DEFINE_AXPBY)
