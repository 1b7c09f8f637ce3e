// The walk of the extended-precision triangular products in place, x := alpha*op(T)*x, for the
// full-storage (trmv) and packed (tpmv) members.
//
// Order of operations: op(T) upper computes x_0 first, then x_1, ...; op(T) lower x_(n-1)
// first, down to x_0, so that every x_j a sum reads still holds its old value and x_i is stored
// as soon as its sum is complete. The sum starts at +0 in every part and takes its terms one at a
// time, each formed whole (the products of band_rows.hpp, with the member's first factor; the
// element of T has its imaginary part negated first for trans 113):
//   - diagonal last: the terms j = 0, 1, ..., i (lower) or j = n - 1, ..., i (upper);
//   - diagonal first (two of the packed walks): j = i, i - 1, ..., 0 or j = i, ..., n - 1.
// A unit diagonal is, in the full-storage walk, the old x_i added after the last product (the
// short double-double plus double at 214), and in the packed walks the product x_i*1 formed in
// its place. Then the store: trmv keeps the sum when alpha = 1 and scales it otherwise; tpmv
// always scales. alpha = 0 stores +0 everywhere and reads neither T nor x, in both. An extended
// element that comes out NaN is recomputed with the guarded sequences.
// Memory: reads the elements of the triangle that the walk meets (not the diagonal when it is
// unit) and x; writes only the n elements of x. Nothing is allocated.
#pragma once

#include "xblas/kernel/default/band_rows.hpp"
#include "xblas/kernel/default/tri_api.hpp"

namespace vek::xblas::tri {

using band::first;

template <class T_, class TT_, first F>
struct member {
  using T = T_;
  using A = TT_;
  using X = T_;
  static constexpr first order = F;
  static constexpr bool exact_terms = std::is_same_v<real_t<TT_>, float> && std::is_same_v<real_t<T_>, float>;
  static constexpr bool exact_beta = false;
};

// How the unit diagonal enters and whether alpha = 1 is kept unscaled.
enum class family { full, packed };

// A term x_j * t in the arithmetic R, with the member's first factor.
template <class M, arith R, guard G, bool Conj>
VEK_INLINE auto term(typename M::X x, typename M::A t) {
  auto tv = work<R>(t);
  if constexpr (Conj && is_complex_v<typename M::A>) tv.im = -tv.im;
  auto xv = work<R>(x);
  if constexpr (R != arith::extra) {
    if constexpr (is_complex_v<typename M::A>)
      return vek::mul(xv, tv);
    else
      return plain_mul(xv, tv);
  } else if constexpr (M::order == first::x) {
    return band::extra_product<M, G>(xv, tv);
  } else {
    return band::extra_product<M, G>(tv, xv);
  }
}

template <class M, arith R>
using sum_t = decltype(term<M, R, guard::off, false>(typename M::X{}, typename M::A{}));

// The old x_i added to a sum (full storage, unit diagonal): part by part, the short
// double-double plus double at 214.
template <arith R, guard G, class S, class V>
VEK_INLINE S add_old(S s, V x) {
  auto xv = work<R>(x);
  if constexpr (R == arith::extra) {
    if constexpr (std::is_same_v<S, cdd>)
      return cdd{dd::add_double_short<G>(s.re, xv.re), dd::add_double_short<G>(s.im, xv.im)};
    else
      return dd::add_double_short<G>(s, xv);
  } else {
    return vek::add(s, xv);
  }
}

// The matrix element 1 (or 1 + 0i) of a unit diagonal in the packed walks.
template <class TT>
VEK_INLINE TT one_element() {
  if constexpr (is_complex_v<TT>)
    return TT{1, 0};
  else
    return TT{1};
}

// The element positions of op(T): pos(i, j) in elements of the stored array.
struct full_positions {
  i64 ldt;
  bool row_major, transposed;
  VEK_INLINE i64 operator()(i64 i, i64 j) const {
    i64 r = transposed ? j : i, c = transposed ? i : j;  // the element T(r, c)
    return row_major ? r * ldt + c : r + c * ldt;
  }
};
// The four packed walks: P(i, j) by the walk's formula.
struct packed_positions {
  i64 n;
  int walk;  // 1 to 4
  VEK_INLINE i64 operator()(i64 i, i64 j) const {
    switch (walk) {
      case 1: return j + i * (2 * n - i - 1) / 2;
      case 2: return i + j * (j + 1) / 2;
      case 3: return j + i * (i + 1) / 2;
      default: return i + j * (2 * n - j - 1) / 2;
    }
  }
};

struct shape {
  bool upper;       // op(T) upper triangular
  bool diag_first;  // the diagonal term first in each element's sum
  bool unit;
};

template <class M, arith R, guard G, bool Conj, family F, class Pos>
VEK_INLINE typename M::T element_value(const typename M::A* t, const Pos& pos, shape s, strided<typename M::T> x,
                                       i64 n, i64 i, bool scale, typename M::T alpha) {
  using TT = typename M::A;
  sum_t<M, R> acc{};
  auto add_term = [&](i64 j) VEK_INLINE_LAMBDA {
    if (j == i && s.unit) {
      if constexpr (F == family::packed)
        acc = band::accumulate<R, G>(acc, term<M, R, G, false>(x[i], one_element<TT>()));
      return;
    }
    acc = band::accumulate<R, G>(acc, term<M, R, G, Conj>(x[j], t[pos(i, j)]));
  };
  if (s.diag_first) {
    if (s.upper)
      for (i64 j = i; j < n; ++j) add_term(j);
    else
      for (i64 j = i; j >= 0; --j) add_term(j);
  } else {
    if (s.upper)
      for (i64 j = n - 1; j >= i; --j) add_term(j);
    else
      for (i64 j = 0; j <= i; ++j) add_term(j);
  }
  if constexpr (F == family::full) {
    if (s.unit) acc = add_old<R, G>(acc, x[i]);
  }
  if (!scale) return store_as<typename M::T>(acc);
  return store_as<typename M::T>(band::alpha_times<M, R, G>(acc, alpha));
}

template <class M, arith R, bool Conj, family F, class Pos>
void walk(const typename M::A* t, const Pos& pos, shape s, strided<typename M::T> x, i64 n, bool scale,
          typename M::T alpha) {
  for (i64 step = 0; step < n; ++step) {
    i64 i = s.upper ? step : n - 1 - step;
    typename M::T v = element_value<M, R, guard::off, Conj, F>(t, pos, s, x, n, i, scale, alpha);
    if constexpr (R == arith::extra) {
      if (has_nan(v)) v = element_value<M, R, guard::on, Conj, F>(t, pos, s, x, n, i, scale, alpha);
    }
    x[i] = v;
  }
}

// After the checks: alpha = 0 fills +0; otherwise the walk in the arithmetic r.
template <class M, family F, class Pos>
void run(arith r, const typename M::A* t, const Pos& pos, shape s, bool conj, typename M::T* x, i64 n, i64 incx,
         typename M::T alpha) {
  using T = typename M::T;
  strided<T> xs(x, n, incx);
  if (is_zero(alpha)) {
    for (i64 i = 0; i < n; ++i) xs[i] = T{};
    return;
  }
  bool scale = F == family::packed || !is_one(alpha);
  with_arith<T>(r, [&](auto path) {
    constexpr arith R = path();
    if (conj && is_complex_v<typename M::A>)
      walk<M, R, true, F>(t, pos, s, xs, n, scale, alpha);
    else
      walk<M, R, false, F>(t, pos, s, xs, n, scale, alpha);
  });
}

// trmv: prec outside 211 to 214 returns silently; a bad order, uplo, trans or diag, ldt < n or
// incx = 0 is one report (0, 0); then n <= 0 is reported as (-5, n).
template <class M>
void trmv_entry(const char* name, bool plain, int prec, int order, int uplo, int trans, int diag, i64 n,
                scalar_arg<typename M::T> alpha_arg, const typename M::A* t, i64 ldt, typename M::T* x, i64 incx) {
  using T = typename M::T;
  arith r = plain_arith<T>;
  if (!plain && !arith_of<T>(prec, r)) return;
  bool bad = (order != order_row && order != order_col) || (uplo != uplo_upper && uplo != uplo_lower) ||
             (trans != trans_none && trans != trans_trans && trans != trans_conj) ||
             (diag != diag_non_unit && diag != diag_unit) || ldt < n || incx == 0;
  if (bad) return report(name, 0, 0);
  if (n <= 0) return report(name, 5, n);
  T alpha = scalar_value<T>(alpha_arg);
  bool transposed = trans != trans_none;
  shape s{(uplo == uplo_upper) != transposed, false, diag == diag_unit};
  full_positions pos{ldt, order == order_row, transposed};
  run<M, family::full>(r, t, pos, s, trans == trans_conj, x, n, incx, alpha);
}

// tpmv: prec outside 211 to 214 and n <= 0 return silently; then order (-1), uplo (-2),
// incx = 0 (-9). trans 111 is no transpose, 113 the conjugate transpose, any other value the
// transpose; diag 132 is unit, any other value non-unit.
template <class M>
void tpmv_entry(const char* name, bool plain, int prec, int order, int uplo, int trans, int diag, i64 n,
                scalar_arg<typename M::T> alpha_arg, const typename M::A* tp, typename M::T* x, i64 incx) {
  using T = typename M::T;
  arith r = plain_arith<T>;
  if (!plain && !arith_of<T>(prec, r)) return;
  if (n <= 0) return;
  if (order != order_row && order != order_col) return report(name, 1, band::enum_value(order));
  if (uplo != uplo_upper && uplo != uplo_lower) return report(name, 2, band::enum_value(uplo));
  if (incx == 0) return report(name, 9, incx);
  T alpha = scalar_value<T>(alpha_arg);
  bool n111 = trans == trans_none, row = order == order_row, up = uplo == uplo_upper;
  // Walks 1 and 2 are op(T) upper, 3 and 4 lower; 1 and 3 put the diagonal first.
  int w = up ? (row ? (n111 ? 1 : 4) : (n111 ? 2 : 3)) : (row ? (n111 ? 3 : 2) : (n111 ? 4 : 1));
  shape s{w <= 2, w == 1 || w == 3, diag == diag_unit};
  packed_positions pos{n, w};
  run<M, family::packed>(r, tp, pos, s, trans == trans_conj, x, n, incx, alpha);
}

}  // namespace vek::xblas::tri
