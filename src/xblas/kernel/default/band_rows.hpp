// The engine of the extended-precision symmetric (sbmv) and Hermitian (hbmv) band products:
// y := alpha*A*x + beta*y, A n-by-n with k off-diagonals on each side, one triangle stored in band
// storage, the other read from its mirror (Hermitian: its conjugate, and of a diagonal element
// only the real part).
//
// Band accessor: the (order, uplo) pair selects one of two walks along output row i.
//   walk U, (102, 121) and (101, 122): A(i, c) at k + i*(lda - 1) + c for c < i (step 1),
//     k + i*lda on the diagonal, k + i + c*(lda - 1) for c > i (step lda - 1);
//   walk L, (102, 122) and (101, 121): A(i, c) at i + c*(lda - 1) for c < i (step lda - 1),
//     i*lda on the diagonal, c + i*(lda - 1) for c > i (step 1).
// A Hermitian term read from the mirror is conjugated: the terms left of the diagonal with uplo
// 121, those right of it with 122. Corners outside the band are never read.
//
// Order of operations, per output i (outputs in increasing i, each stored once):
//   - the sum s starts at +0 in every part and takes the terms c = max(0, i - k) .. min(n - 1,
//     i + k) in increasing c, s := s (+) term, the running sum first;
//   - a term is formed whole before it is added: single / dbl arithmetic, the rounded products
//     (ar*xr - ai*xi, ar*xi + ai*xr), (ar*x, ai*x) or (a*xr, a*xi); extra, the double-double
//     product with the member's first factor: exact (p, +0) products when both factors were single
//     (complex: the exact sums of the four exact products), two-products otherwise (complex: the
//     imaginary part takes ai*xr first); a Hermitian diagonal term is d*x with d the real part,
//     and with a real x it enters the real part only;
//   - q = beta*y with the member's operand roles (re = br*yr - bi*yi, im = yr*bi + yi*br in the
//     plain paths), p = alpha*s with the sum first, then y := q (+) p part by part, or q (+) s
//     when alpha = 1 (a real sum meets the imaginary part as +0); the stored value is the head,
//     rounded once more to single for single outputs;
//   - the cases, decided once per call: alpha = 0 with beta = 1 returns; alpha = 0 stores q and
//     reads neither A nor x; beta = 0 stores p (s itself when alpha = 1) and does not read y;
//     both zero store +0 and read nothing.
// An extended output that comes out NaN is recomputed with the guarded double-double sequences
// (common/double_double.hpp), which keep the true result where the plain split overflows and let
// infinities through as the double path does.
// Memory: reads the band elements of each row, the elements of x they meet and, where the case
// reads it, y; writes only the n outputs of y. Nothing is allocated.
#pragma once

#include <type_traits>

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "xblas/kernel/default/band_api.hpp"
#include "xblas/kernel/default/matvec.hpp"
#include "xblas/kernel/default/xblas.hpp"

namespace vek::xblas::band {

enum class mirror { symmetric, hermitian };
// The first factor of an extended product of a matrix element and a vector element.
enum class first { a, x };
// The first factor of the extended beta*y.
enum class beta_roles { y_beta, beta_y };
// Which terms of a Hermitian row use the conjugate of the element read.
enum class conj_side { none, left, right };
enum class scalars { zero, beta_only, sum_only, sum_plus_beta, alpha_only, general };

template <class T_, class A_, class X_, mirror H, first F, beta_roles B>
struct member {
  using T = T_;
  using A = A_;
  using X = X_;
  static constexpr mirror kind = H;
  static constexpr first order = F;
  static constexpr beta_roles beta_order = B;
  static constexpr bool exact_terms = std::is_same_v<real_t<A>, float> && std::is_same_v<real_t<X>, float>;
  static constexpr bool exact_beta = std::is_same_v<real_t<T>, float>;
  // Both factors real: one real sum per output, even for a complex y.
  static constexpr bool real_sum = !is_complex_v<A> && !is_complex_v<X>;
};

// ---- arithmetic of one output ----

template <arith R, class V>
VEK_INLINE auto real_part(V v) {
  if constexpr (is_complex_v<V>)
    return work<R>(v.re);
  else
    return work<R>(v);
}

// f*g in double-double: exact (p, +0) products for two single factors.
template <class M, guard G, class P, class Q>
VEK_INLINE auto extra_product(P f, Q g) {
  if constexpr (is_complex_v<P> && is_complex_v<Q> && !M::exact_terms)
    return dd::complex_two_product_cross<G>(f, g);
  else
    return extra_mul<G, M::exact_terms>(f, g);
}

template <class M, arith R, guard G, bool Conj>
VEK_INLINE auto term(typename M::A a, typename M::X x) {
  auto av = work<R>(a);
  if constexpr (Conj && is_complex_v<typename M::A>) av.im = -av.im;
  auto xv = work<R>(x);
  if constexpr (R != arith::extra)
    return plain_mul(av, xv);
  else if constexpr (M::order == first::x)
    return extra_product<M, G>(xv, av);
  else
    return extra_product<M, G>(av, xv);
}

template <class M, arith R>
using sum_t = decltype(term<M, R, guard::off, false>(typename M::A{}, typename M::X{}));

using mv::accumulate;

// The Hermitian diagonal term: d*x with d the real part of the stored element; with a real x it
// touches the real part of the sum only.
template <class M, arith R, guard G, class S>
VEK_INLINE S add_diagonal(S s, typename M::A a, typename M::X x) {
  auto d = real_part<R>(a);
  auto xv = work<R>(x);
  if constexpr (is_complex_v<typename M::X>) {
    if constexpr (R == arith::extra)
      return dd::add<G>(s, extra_mul<G, M::exact_terms>(d, xv));
    else
      return vek::add(s, plain_mul(d, xv));
  } else {
    S r = s;
    if constexpr (R == arith::extra) {
      dd::dd t = M::order == first::x ? real_product<G, M::exact_terms>(xv, d) : real_product<G, M::exact_terms>(d, xv);
      r.re = dd::add<G>(s.re, t);
      r.im = dd::add<G>(s.im, dd::dd{0.0, 0.0});
    } else {
      r.re = s.re + d * xv;
    }
    return r;
  }
}

// q = beta*y.
template <class M, arith R, guard G>
VEK_INLINE auto beta_times(typename M::T y, typename M::T beta) {
  auto be = work<R>(beta), yv = work<R>(y);
  if constexpr (R != arith::extra) {
    if constexpr (is_complex_v<typename M::T>)
      return decltype(yv){be.re * yv.re - be.im * yv.im, yv.re * be.im + yv.im * be.re};
    else
      return yv * be;
  } else if constexpr (!is_complex_v<typename M::T>) {
    return real_product<G, M::exact_beta>(yv, be);
  } else if constexpr (M::exact_beta) {
    return M::beta_order == beta_roles::y_beta ? dd::complex_exact_product<G>(yv, be)
                                               : dd::complex_exact_product<G>(be, yv);
  } else {
    return M::beta_order == beta_roles::y_beta ? dd::complex_two_product_cross<G>(yv, be)
                                               : dd::complex_two_product_cross<G>(be, yv);
  }
}

// p = alpha*s with the sum first: a complex sum in the plain paths takes (sr*alr - si*ali,
// sr*ali + si*alr); every other shape is the matrix-vector engine's product.
template <class M, arith R, guard G, class S>
VEK_INLINE auto alpha_times(S s, typename M::T alpha) {
  if constexpr (R != arith::extra && is_complex_v<typename M::T> && is_complex_v<S>)
    return vek::mul(s, work<R>(alpha));
  else
    return mv::alpha_times<M, R, G>(s, alpha);
}

// A sum as a value of the output's shape: a real sum in a complex output has a +0 imaginary part.
template <class T, arith R, class S>
VEK_INLINE auto as_output_shape(S s) {
  if constexpr (!is_complex_v<T> || is_complex_v<S> || std::is_same_v<S, cdd>)
    return s;
  else if constexpr (R == arith::extra)
    return cdd{s, dd::dd{0.0, 0.0}};
  else
    return complex_t<S>{s, S{}};
}

// q (+) p, q first.
template <arith R, guard G, class P>
VEK_INLINE P combine(P q, P p) {
  return mv::combine<R, G>(q, p);
}

template <class M, arith R, guard G, class S>
VEK_INLINE typename M::T output(scalars c, S s, typename M::T y, typename M::T alpha, typename M::T beta) {
  using T = typename M::T;
  switch (c) {
    case scalars::zero: return T{};
    case scalars::beta_only: return store_as<T>(beta_times<M, R, G>(y, beta));
    case scalars::sum_only: return store_as<T>(as_output_shape<T, R>(s));
    case scalars::sum_plus_beta:
      return store_as<T>(combine<R, G>(beta_times<M, R, G>(y, beta), as_output_shape<T, R>(s)));
    case scalars::alpha_only: return store_as<T>(alpha_times<M, R, G>(s, alpha));
    default: return store_as<T>(combine<R, G>(beta_times<M, R, G>(y, beta), alpha_times<M, R, G>(s, alpha)));
  }
}

// ---- the band accessor and the row walk ----

enum class walk { u, l };

template <class A>
struct band_view {
  const A* a;
  i64 n, k, lda;
  walk w;
  // The first element of row i (at column lo) and the steps before and after the diagonal.
  VEK_INLINE const A* row_start(i64 i, i64 lo) const {
    return w == walk::u ? a + (k + i * (lda - 1) + lo) : a + (i + lo * (lda - 1));
  }
  VEK_INLINE const A* diagonal(i64 i) const { return w == walk::u ? a + (k + i * lda) : a + i * lda; }
  VEK_INLINE i64 step_left() const { return w == walk::u ? 1 : lda - 1; }
  VEK_INLINE i64 step_right() const { return w == walk::u ? lda - 1 : 1; }
};

template <class M, arith R, guard G, conj_side C>
VEK_INLINE sum_t<M, R> row_sum(const band_view<typename M::A>& b, strided<const typename M::X> x, i64 i) {
  using A = typename M::A;
  i64 lo = i - b.k > 0 ? i - b.k : 0;
  i64 hi = i + b.k < b.n - 1 ? i + b.k : b.n - 1;
  sum_t<M, R> s{};
  const A* p = b.row_start(i, lo);
  i64 sl = b.step_left();
  for (i64 c = lo; c < i; ++c, p += sl) s = accumulate<R, G>(s, term<M, R, G, C == conj_side::left>(*p, x[c]));
  const A* d = b.diagonal(i);
  if constexpr (M::kind == mirror::hermitian)
    s = add_diagonal<M, R, G>(s, *d, x[i]);
  else
    s = accumulate<R, G>(s, term<M, R, G, false>(*d, x[i]));
  i64 sr = b.step_right();
  p = d + sr;
  for (i64 c = i + 1; c <= hi; ++c, p += sr)
    s = accumulate<R, G>(s, term<M, R, G, C == conj_side::right>(*p, x[c]));
  return s;
}

template <class M, arith R, conj_side C>
void rows(const band_view<typename M::A>& b, strided<const typename M::X> x, strided<typename M::T> y, scalars c,
          typename M::T alpha, typename M::T beta) {
  using T = typename M::T;
  for (i64 i = 0; i < b.n; ++i) {
    T old = c == scalars::general || c == scalars::sum_plus_beta ? y[i] : T{};
    T v = output<M, R, guard::off>(c, row_sum<M, R, guard::off, C>(b, x, i), old, alpha, beta);
    if constexpr (R == arith::extra) {
      if (has_nan(v)) v = output<M, R, guard::on>(c, row_sum<M, R, guard::on, C>(b, x, i), old, alpha, beta);
    }
    y[i] = v;
  }
}

template <class M, arith R>
void scale_only(i64 n, strided<typename M::T> y, scalars c, typename M::T beta) {
  using T = typename M::T;
  for (i64 i = 0; i < n; ++i) {
    if (c == scalars::zero) {
      y[i] = T{};
      continue;
    }
    T old = y[i];
    T v = output<M, R, guard::off>(c, sum_t<M, R>{}, old, T{}, beta);
    if constexpr (R == arith::extra) {
      if (has_nan(v)) v = output<M, R, guard::on>(c, sum_t<M, R>{}, old, T{}, beta);
    }
    y[i] = v;
  }
}

using mv::enum_value;

// One call: prec (an _x form only, reported as -13 before anything else), n <= 0, the return for
// alpha = 0 with beta = 1, then order (-1), uplo (-2), k (-4), lda (-7), incx (-9), incy (-12).
template <class M>
void entry(const char* name, bool plain, int prec, int order, int uplo, i64 n, i64 k,
           scalar_arg<typename M::T> alpha_arg, const typename M::A* a, i64 lda, const typename M::X* x, i64 incx,
           scalar_arg<typename M::T> beta_arg, typename M::T* y, i64 incy) {
  using T = typename M::T;
  arith r = plain_arith<T>;
  if (!plain && !arith_of<T>(prec, r)) return report(name, 13, enum_value(prec));
  if (n <= 0) return;
  T alpha = scalar_value<T>(alpha_arg), beta = scalar_value<T>(beta_arg);
  if (is_zero(alpha) && is_one(beta)) return;
  if (order != order_row && order != order_col) return report(name, 1, enum_value(order));
  if (uplo != uplo_upper && uplo != uplo_lower) return report(name, 2, enum_value(uplo));
  if (k < 0 || k > n) return report(name, 4, k);
  if (lda <= k || lda < 1) return report(name, 7, lda);
  if (incx == 0) return report(name, 9, incx);
  if (incy == 0) return report(name, 12, incy);

  bool one = is_one(alpha);
  scalars c = is_zero(alpha)  ? (is_zero(beta) ? scalars::zero : scalars::beta_only)
              : is_zero(beta) ? (one ? scalars::sum_only : scalars::alpha_only)
                              : (one ? scalars::sum_plus_beta : scalars::general);
  // Column-major upper and row-major lower hold the same band.
  walk w = (order == order_col) == (uplo == uplo_upper) ? walk::u : walk::l;
  conj_side cs = M::kind == mirror::symmetric ? conj_side::none
                 : uplo == uplo_upper         ? conj_side::left
                                              : conj_side::right;
  band_view<typename M::A> b{a, n, k, lda, w};
  strided<const typename M::X> xs(x, n, incx);
  strided<T> ys(y, n, incy);
  with_arith<T>(r, [&](auto path) {
    constexpr arith R = path();
    if (c == scalars::zero || c == scalars::beta_only) return scale_only<M, R>(n, ys, c, beta);
    switch (cs) {
      case conj_side::none: return rows<M, R, conj_side::none>(b, xs, ys, c, alpha, beta);
      case conj_side::left: return rows<M, R, conj_side::left>(b, xs, ys, c, alpha, beta);
      case conj_side::right: return rows<M, R, conj_side::right>(b, xs, ys, c, alpha, beta);
    }
  });
}

}  // namespace vek::xblas::band
