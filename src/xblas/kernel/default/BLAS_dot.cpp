// r := alpha*(x.y) + beta*r over every type combination, in one template over (r, x, y types)
// and arithmetic.
//
// Order: argument checks (n < 0: -2, incx = 0: -5, incy = 0: -8, the first one only), then the
// quick return beta = 1 with n = 0 or alpha = 0. The old r is read before any element. The sum S
// starts at 0 and takes p_i = x_i*y_i (x_i conjugated for conj = 191 when x is complex) for
// i = 0, 1, ..., n-1 in this order, one chain, no partial sums. Then r := (S*alpha) + (r*beta),
// each term completed before the addition; with two real vectors and a complex r the alpha term
// is (alpha_re*S, alpha_im*S). In double-double every product, sum and scaling is the
// corresponding operation of common/double_double.hpp, and only the final head is stored.
#include "xblas/kernel/default/xblas.hpp"

namespace vek::xblas {
namespace {

template <class T, class X, class Y, arith A, guard G = guard::off>
T dot_value(int conj, i64 n, T alpha, strided<const X> x, T beta, strided<const Y> y, T r) {
  if constexpr (A != arith::extra) {
    auto sum = plain_mul(work<A>(zero_of<X>()), work<A>(zero_of<Y>()));
    sum = decltype(sum){};
    for (i64 i = 0; i < n; ++i) sum = vek::add(sum, plain_mul(conj_when(work<A>(x[i]), conj), work<A>(y[i])));
    auto a = work<A>(alpha), b = work<A>(beta), old = work<A>(r);
    if constexpr (is_complex_v<T> && !is_complex_v<decltype(sum)>)
      return store_as<T>(vek::add(decltype(a){a.re * sum, a.im * sum}, vek::mul(old, b)));
    else
      return store_as<T>(vek::add(plain_mul(sum, a), plain_mul(old, b)));
  } else {
    constexpr bool exact_terms = std::is_same_v<real_t<X>, float> && std::is_same_v<real_t<Y>, float>;
    constexpr bool exact_beta = std::is_same_v<real_t<T>, float>;
    using S = decltype(extra_mul<G, exact_terms>(widen(zero_of<X>()), widen(zero_of<Y>())));
    S sum{};
    for (i64 i = 0; i < n; ++i)
      sum = extra_add<G>(sum, extra_mul<G, exact_terms>(conj_when(widen(x[i]), conj), widen(y[i])));
    auto a = widen(alpha);
    auto u = extra_mul<G, exact_beta>(widen(r), widen(beta));
    if constexpr (!is_complex_v<T>)
      return store_as<T>(dd::add<G>(dd::times_double<G>(sum, a), u));
    else if constexpr (std::is_same_v<S, cdd>)
      return store_as<T>(dd::add<G>(dd::complex_times_complex<G>(sum, a), u));
    else
      return store_as<T>(dd::add<G>(dd::times_complex<G>(sum, a), u));
  }
}

template <class T, class X, class Y, arith A>
VEK_INLINE void dot_run(int conj, i64 n, T alpha, const X* x, i64 incx, T beta, const Y* y, i64 incy, T* r) {
  strided<const X> xs(x, n, incx);
  strided<const Y> ys(y, n, incy);
  T v = dot_value<T, X, Y, A>(conj, n, alpha, xs, beta, ys, *r);
  if constexpr (A == arith::extra) {
    if (has_nan(v)) v = dot_value<T, X, Y, A, guard::on>(conj, n, alpha, xs, beta, ys, *r);
  }
  *r = v;
}

template <class T, class X, class Y>
void dot_entry(const char* name, bool plain, int prec, int conj, i64 n, scalar_arg<T> alpha_arg, const X* x,
               i64 incx, scalar_arg<T> beta_arg, const Y* y, i64 incy, T* r) {
  arith a = plain_arith<T>;
  if (!plain && !arith_of<T>(prec, a)) return;
  if (n < 0) return report(name, 2, n);
  if (incx == 0) return report(name, 5, incx);
  if (incy == 0) return report(name, 8, incy);
  T alpha = scalar_value<T>(alpha_arg), beta = scalar_value<T>(beta_arg);
  if (is_one(beta) && (n == 0 || is_zero(alpha))) return;
  with_arith<T>(a, [&](auto path) { dot_run<T, X, Y, path()>(conj, n, alpha, x, incx, beta, y, incy, r); });
}

}  // namespace
}  // namespace vek::xblas

#define VEK_XBLAS_DEFINE_DOT(name, T, X, Y, forms)                                                          \
  VEK_API void vek_xblas_qj_BLAS_##name##_x(VEK_XBLAS_DOT_ARGS(T, X, Y), int prec) {                        \
    vek::xblas::dot_entry<T, X, Y>("BLAS_" #name "_x", false, prec, conj, n, alpha, x, incx, beta, y, incy, r); \
  }                                                                                                          \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_DOT_ARGS(T, X, Y)) {                  \
    vek::xblas::dot_entry<T, X, Y>("BLAS_" #name, true, 0, conj, n, alpha, x, incx, beta, y, incy, r);       \
  })
VEK_XBLAS_DOT_MEMBERS(VEK_XBLAS_DEFINE_DOT)
