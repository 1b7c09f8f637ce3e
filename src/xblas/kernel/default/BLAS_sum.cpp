// sum := x_0 + x_1 + ... + x_(n-1) for the four types, the _x form only, in one template.
//
// Order: prec first (outside 211 to 214: return), then n < 0 (-1) and incx = 0 (-3); n = 0
// stores 0. prec 211, 212, 213: one double chain S := S + x_i in increasing i (single elements
// widened), the result rounded once to the output type. prec 214: S := S + x_i by the short
// double-double plus double step, the head stored. Complex parts are two independent chains.
#include "xblas/kernel/default/xblas.hpp"

namespace vek::xblas {
namespace {

template <class R, guard G, bool Extra>
VEK_INLINE auto sum_step(std::conditional_t<Extra, dd::dd, double> s, double v) {
  if constexpr (Extra)
    return dd::add_double_short<G>(s, v);
  else
    return s + v;
}

template <class T, bool Extra, guard G = guard::off>
T sum_value(i64 n, strided<const T> x) {
  using S = std::conditional_t<Extra, dd::dd, double>;
  if constexpr (is_complex_v<T>) {
    S re{}, im{};
    for (i64 i = 0; i < n; ++i) {
      vek_complex16 v = widen(x[i]);
      re = sum_step<T, G, Extra>(re, v.re);
      im = sum_step<T, G, Extra>(im, v.im);
    }
    if constexpr (Extra)
      return store_as<T>(cdd{re, im});
    else
      return store_as<T>(vek_complex16{re, im});
  } else {
    S s{};
    for (i64 i = 0; i < n; ++i) s = sum_step<T, G, Extra>(s, widen(x[i]));
    return store_as<T>(s);
  }
}

template <class T>
void sum_entry(const char* name, int prec, i64 n, const T* x, i64 incx, T* sum) {
  arith a;
  if (!arith_of<T>(prec, a)) return;
  if (n < 0) return report(name, 1, n);
  if (incx == 0) return report(name, 3, incx);
  strided<const T> xs(x, n, incx);
  if (a != arith::extra) {
    *sum = sum_value<T, false>(n, xs);
    return;
  }
  T v = sum_value<T, true>(n, xs);
  if (has_nan(v)) v = sum_value<T, true, guard::on>(n, xs);
  *sum = v;
}

}  // namespace
}  // namespace vek::xblas

#define VEK_XBLAS_DEFINE_SUM(name, T)                                            \
  VEK_API void vek_xblas_qj_BLAS_##name##_x(VEK_XBLAS_SUM_ARGS(T), int prec) {   \
    vek::xblas::sum_entry<T>("BLAS_" #name "_x", prec, n, x, incx, sum);         \
  }
VEK_XBLAS_SUM_MEMBERS(VEK_XBLAS_DEFINE_SUM)
