// The engine of the extended-precision general and band matrix-vector families:
// y := alpha*op(A)*x + beta*y, one template over the member (types of y, A and x, the operand
// order of its extended products, general or band form) and the arithmetic.
//
// Order of operations, per output k (outputs in increasing k, each stored once):
//   - the sum s starts at zero in every part (+0) and takes the terms t = lo, lo+1, ..., hi of
//     the output's range one after the other, s := s + term (s the first operand);
//   - a term is the product of the element of A (its imaginary part negated first when op
//     conjugates) and the element of x, formed in the arithmetic of the body:
//       single / dbl: the rounded products of the inputs (widened to double for dbl), complex
//         products as (ar*br - ai*bi, ar*bi + ai*br) with the member's factor order (x first in
//         the double-complex band members, A first otherwise);
//       extra: the double-double product of common/double_double.hpp, exact (p, +0) when both
//         factors were single, the factor order of the member table otherwise;
//   - p = alpha*s and q = beta*y (q with beta first for complex outputs in the double paths and
//     in the single-complex and double-complex band extended paths, y first otherwise; exact in
//     double for single outputs), then y := p + q part by part (extended: the head of the
//     double-double sum, p first);
//   - the cases: both scalars zero store +0 and read nothing; alpha = 0 stores q without forming
//     the sums; beta = 0 stores p (or s itself when the general form has alpha = 1) without
//     reading y.
// Several outputs of equal term count run side by side as independent chains, each keeping its
// own sequence, so no result depends on the grouping. An extended-path output that comes out
// NaN is recomputed with the guarded double-double sequences, which keep the true double-double
// result where the plain split overflows and let infinities through as the double path does.
// Memory: reads only the elements of A in each output's range, the elements of x they meet and,
// where the case reads it, y; writes only the outputs of y.
#pragma once

#include <cstdint>
#include <type_traits>

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "xblas/kernel/default/matvec_api.hpp"
#include "xblas/kernel/default/xblas.hpp"

namespace vek::xblas::mv {

enum class shape { general, band };
// The first factor of an extended product of a matrix element and a vector element.
enum class terms { a_x, x_a };
enum class conj { no, yes };
// Which combination of the scalars an output receives.
enum class scalars { zero, beta_only, alpha_only, sum_only, general };

template <class T_, class A_, class X_, shape S, terms O>
struct member {
  using T = T_;
  using A = A_;
  using X = X_;
  static constexpr shape form = S;
  static constexpr terms order = O;
  // Both factors single: every extended term is exact in double.
  static constexpr bool exact_terms = std::is_same_v<real_t<A>, float> && std::is_same_v<real_t<X>, float>;
  // A single output: beta*y is exact in double.
  static constexpr bool exact_beta = std::is_same_v<real_t<T>, float>;
  // The double-complex band members multiply x by a in their double path.
  static constexpr bool x_first_plain = S == shape::band && std::is_same_v<T, vek_complex16>;
  // The extended q with beta first (single-complex outputs, double-complex band members).
  static constexpr bool beta_first = is_complex_v<T> && (exact_beta || S == shape::band);
};

// ---- arithmetic of one output ----

template <class M, arith R, guard G, conj C>
VEK_INLINE auto term(typename M::A a, typename M::X x) {
  auto av = work<R>(a);
  if constexpr (C == conj::yes && is_complex_v<typename M::A>) av.im = -av.im;
  auto xv = work<R>(x);
  if constexpr (R != arith::extra) {
    if constexpr (M::x_first_plain)
      return plain_mul(xv, av);
    else
      return plain_mul(av, xv);
  } else {
    if constexpr (M::order == terms::x_a)
      return extra_mul<G, M::exact_terms>(xv, av);
    else
      return extra_mul<G, M::exact_terms>(av, xv);
  }
}

template <class M, arith R>
using sum_t = decltype(term<M, R, guard::off, conj::no>(typename M::A{}, typename M::X{}));

template <arith R, guard G, class S>
VEK_INLINE S accumulate(S s, S t) {
  if constexpr (R == arith::extra)
    return dd::add<G>(s, t);
  else
    return vek::add(s, t);
}

// p = alpha*s: a real sum in a complex output gives (al_re*s, al_im*s).
template <class M, arith R, guard G, class S>
VEK_INLINE auto alpha_times(S s, typename M::T alpha) {
  using T = typename M::T;
  auto al = work<R>(alpha);
  if constexpr (R != arith::extra) {
    if constexpr (is_complex_v<T> && !is_complex_v<S>)
      return decltype(al){al.re * s, al.im * s};
    else if constexpr (is_complex_v<T>)
      return vek::mul(al, s);
    else
      return s * al;
  } else {
    if constexpr (!is_complex_v<T>)
      return dd::times_double<G>(s, al);
    else if constexpr (std::is_same_v<S, cdd>)
      return dd::complex_times_complex<G>(s, al);
    else
      return dd::times_complex<G>(s, al);
  }
}

// q = beta*y.
template <class M, arith R, guard G>
VEK_INLINE auto beta_times(typename M::T y, typename M::T beta) {
  auto be = work<R>(beta), yv = work<R>(y);
  if constexpr (R != arith::extra) {
    if constexpr (is_complex_v<typename M::T>)
      return vek::mul(be, yv);
    else
      return yv * be;
  } else {
    if constexpr (M::beta_first)
      return extra_mul<G, M::exact_beta>(be, yv);
    else
      return extra_mul<G, M::exact_beta>(yv, be);
  }
}

template <arith R, guard G, class P>
VEK_INLINE P combine(P p, P q) {
  if constexpr (R == arith::extra)
    return dd::add<G>(p, q);
  else
    return vek::add(p, q);
}

// The sum itself as the output (alpha = 1, beta = 0): a real sum in a complex output is (s, +0).
template <class T, class S>
VEK_INLINE T sum_as_output(S s) {
  if constexpr (is_complex_v<T> && std::is_same_v<S, dd::dd>)
    return T{static_cast<real_t<T>>(s.head), 0};
  else if constexpr (is_complex_v<T> && std::is_arithmetic_v<S>)
    return T{static_cast<real_t<T>>(s), 0};
  else
    return store_as<T>(s);
}

template <class M, arith R, guard G, class S>
VEK_INLINE typename M::T output(scalars c, S s, typename M::T y, typename M::T alpha, typename M::T beta) {
  using T = typename M::T;
  switch (c) {
    case scalars::zero: return T{};
    case scalars::beta_only: return store_as<T>(beta_times<M, R, G>(y, beta));
    case scalars::alpha_only: return store_as<T>(alpha_times<M, R, G>(s, alpha));
    case scalars::sum_only: return sum_as_output<T>(s);
    default: {
      auto p = alpha_times<M, R, G>(s, alpha);
      auto q = beta_times<M, R, G>(y, beta);
      return store_as<T>(combine<R, G>(p, q));
    }
  }
}

// ---- the walk over the outputs ----

// The terms of one output: count elements of A from a at step apart (in elements of A), meeting
// the elements of x from xs at incx apart.
template <class A, class X>
struct range {
  const A* a;
  const X* xs;
  i64 count;
};

// A general matrix: every output has dot_length terms from k*out_step, step term_step.
template <class A, class X>
struct dense_walk {
  const A* a;
  i64 out_step, term_step;
  const X* x0;  // element 0 of x
  i64 dot_length;
  VEK_INLINE range<A, X> operator()(i64 k) const { return {a + k * out_step, x0, dot_length}; }
};

// The walk of a general m-by-n matrix at lda: order 101 or 102 with trans 111 takes the m rows as
// outputs, every other pair the n columns (an unrecognised order as column-major, read as
// A(k, t) at k*lda + t). The rows of the stored array are the outputs when row-major meets no
// transpose or column-major meets a transpose.
struct dense_geometry {
  i64 count_out, dot_length, out_step, term_step;
};
inline dense_geometry dense_geometry_of(int order, int trans, i64 m, i64 n, i64 lda) {
  const bool known = order == order_row || order == order_col;
  const bool transposed = !known || trans != trans_none;
  const bool outputs_are_lines = (order == order_row) != transposed;
  dense_geometry g{transposed ? n : m, transposed ? m : n, outputs_are_lines ? lda : 1, outputs_are_lines ? 1 : lda};
  if (!known) g.out_step = lda, g.term_step = 1;
  return g;
}

// A band matrix: output k sums over t = lo .. hi of its row (not transposed) or column; its
// first element lies at the band position of (k, lo) and the others step apart (1 along a stored
// line, lda - 1 across the lines). An empty range has a count of zero or less.
template <class A, class X>
struct band_walk {
  const A* a;
  const X* x0;
  i64 incx;
  i64 lo_back, hi_ahead, last;  // lo = max(0, k - lo_back), hi = min(last, k + hi_ahead)
  i64 diag, lda;                // the diagonal's place in a stored line, the lines' distance
  bool along_stored;            // the output's elements lie in its own stored line
  VEK_INLINE range<A, X> operator()(i64 k) const {
    i64 lo = k - lo_back > 0 ? k - lo_back : 0;
    i64 hi = k + hi_ahead < last ? k + hi_ahead : last;
    // Output k's element t lies in stored line k at diag + t - k, or in stored line t at
    // diag + k - t.
    const A* first = along_stored ? a + (diag + lo - k) + k * lda : a + (diag + k - lo) + lo * lda;
    return {first, x0 + lo * incx, hi - lo + 1};
  }
};

// K outputs side by side in scalar chains, each its own sequence.
template <class M, arith R, guard G, conj C, int K, class Walk>
VEK_INLINE void sums(const Walk& w, i64 k0, i64 step, i64 incx, sum_t<M, R> (&s)[K], i64 count) {
  const typename M::A* ap[K];
  const typename M::X* xp[K];
  static_for<K>([&](auto j) VEK_INLINE_LAMBDA {
    range<typename M::A, typename M::X> r = w(k0 + j);
    ap[j] = r.a;
    xp[j] = r.xs;
    s[j] = sum_t<M, R>{};
  });
  for (i64 t = 0; t < count; ++t)
    static_for<K>([&](auto j) VEK_INLINE_LAMBDA {
      s[j] = accumulate<R, G>(s[j], term<M, R, G, C>(ap[j][t * step], xp[j][t * incx]));
    });
}

// The lanes' running sums: zero in every part, and read back into the scalar sums of the
// outputs (lo and hi for two outputs in the lanes, or re and im of one complex output).
template <arith R>
using lane_sum_t = std::conditional_t<R == arith::extra, dd::basic_dd<sse::d2>, sse::d2>;
template <arith R>
VEK_INLINE lane_sum_t<R> lane_zero() {
  if constexpr (R == arith::extra)
    return {sse::zero<double>(), sse::zero<double>()};
  else
    return sse::zero<double>();
}
template <arith R>
VEK_INLINE void lane_parts(lane_sum_t<R> v, dd::dd& lo, dd::dd& hi) {
  alignas(16) double h[2], t[2];
  sse::store(h, v.head);
  sse::store(t, v.tail);
  lo = {h[0], t[0]};
  hi = {h[1], t[1]};
}
template <arith R>
VEK_INLINE void lane_parts(lane_sum_t<R> v, double& lo, double& hi) {
  alignas(16) double h[2];
  sse::store(h, v);
  lo = h[0];
  hi = h[1];
}
template <arith R>
VEK_INLINE void lane_accumulate(lane_sum_t<R>& s, lane_sum_t<R> t) {
  if constexpr (R == arith::extra)
    s = dd::add(s, t);
  else
    s = sse::add(s, t);
}

// Real sums in double or double-double run two outputs in the two lanes of one register: each
// lane takes exactly the one-output sequence (the double-double operations are the same
// templates over a register of two doubles), so the pairing changes no result.
template <class M, arith R>
inline constexpr bool lanes_fit =
    R != arith::single && !is_complex_v<typename M::A> && !is_complex_v<typename M::X>;

template <class M, arith R>
VEK_INLINE auto lane_term(sse::d2 a, sse::d2 x) {
  if constexpr (R == arith::extra) {
    if constexpr (M::exact_terms)
      return dd::exact_single_product(a, x);
    else if constexpr (M::order == terms::x_a)
      return dd::two_product(x, a);
    else
      return dd::two_product(a, x);
  } else {
    return sse::mul(a, x);
  }
}

template <class M, arith R, int P, class Walk>
VEK_INLINE void lane_sums(const Walk& w, i64 k0, i64 step, i64 incx, sum_t<M, R> (&s)[2 * P], i64 count) {
  using sse::d2;
  const typename M::A* ap[2 * P];
  const typename M::X* xp[2 * P];
  lane_sum_t<R> acc[P];
  static_for<2 * P>([&](auto j) VEK_INLINE_LAMBDA {
    range<typename M::A, typename M::X> r = w(k0 + j);
    ap[j] = r.a;
    xp[j] = r.xs;
  });
  static_for<P>([&](auto j) VEK_INLINE_LAMBDA { acc[j] = lane_zero<R>(); });
  for (i64 t = 0; t < count; ++t)
    static_for<P>([&](auto j) VEK_INLINE_LAMBDA {
      d2 a = sse::set_lanes(widen(ap[2 * j][t * step]), widen(ap[2 * j + 1][t * step]));
      d2 x = sse::set_lanes(widen(xp[2 * j][t * incx]), widen(xp[2 * j + 1][t * incx]));
      lane_accumulate<R>(acc[j], lane_term<M, R>(a, x));
    });
  static_for<P>([&](auto j) VEK_INLINE_LAMBDA { lane_parts<R>(acc[j], s[2 * j], s[2 * j + 1]); });
}

// The same lanes over a block of outputs that lie next to each other in A (out_step 1): the
// terms t of every output of the block are taken column by column, each output's running sum
// kept in a stack block and updated once per column, so every output still adds its terms in
// increasing t, one at a time, while A is read along its columns.
inline constexpr int sweep_block = 256;

// Two adjacent elements widened to double.
VEK_INLINE sse::d2 pair_at(const double* p) { return sse::loadu(p); }
VEK_INLINE sse::d2 pair_at(const float* p) { return sse::widen_low(sse::load_pair(p)); }

template <class M, arith R>
void column_sweep(const typename M::A* a, i64 term_step, const typename M::X* x, i64 incx, i64 count,
                  sum_t<M, R>* s) {
  using sse::d2;
  constexpr int P = sweep_block / 2;
  lane_sum_t<R> acc[P];
  for (int j = 0; j < P; ++j) acc[j] = lane_zero<R>();
  // Columns in groups of U per pass over the block: each output still takes them one after the
  // other, in increasing t.
  constexpr int U = R == arith::extra ? 1 : 4;
  auto step_terms = [&](i64 t0, auto u) VEK_INLINE_LAMBDA {
    const typename M::A* col[decltype(u)::value];
    d2 xv[decltype(u)::value];
    static_for<decltype(u)::value>([&](auto q) VEK_INLINE_LAMBDA {
      col[q] = a + (t0 + q) * term_step;
      xv[q] = sse::splat(widen(x[(t0 + q) * incx]));
    });
    for (int j = 0; j < P; ++j) {
      lane_sum_t<R> v = acc[j];
      static_for<decltype(u)::value>([&](auto q) VEK_INLINE_LAMBDA {
        lane_accumulate<R>(v, lane_term<M, R>(pair_at(col[q] + 2 * j), xv[q]));
      });
      acc[j] = v;
    }
  };
  i64 t = 0;
  for (; t + U <= count; t += U) step_terms(t, std::integral_constant<int, U>{});
  for (; t < count; ++t) step_terms(t, std::integral_constant<int, 1>{});
  for (int j = 0; j < P; ++j) lane_parts<R>(acc[j], s[2 * j], s[2 * j + 1]);
}

// Complex sums in double or double-double keep an output's real and imaginary parts in the two
// lanes of one register. A complex term f*g becomes two lane-wise products, (fr*gr, fr*gi) and
// (fi*gi, fi*gr) with the first lane of the second negated (a sign flip, as the scalar negation),
// then one lane-wise subtraction/addition (double: the rounded products combined once) or one
// double-double sum of the two two-products (exact sum when both factors were single); a real
// factor is spread over both lanes. Each lane runs the scalar sequence of its part.
template <class M, arith R>
inline constexpr bool complex_lanes_fit =
    R != arith::single && (is_complex_v<sum_t<M, R>> || std::is_same_v<sum_t<M, R>, cdd>);

VEK_INLINE sse::d2 as_pair(double v) { return sse::splat(v); }
VEK_INLINE sse::d2 as_pair(float v) { return sse::splat(static_cast<double>(v)); }
VEK_INLINE sse::d2 as_pair(vek_complex16 v) { return sse::set_lanes(v.re, v.im); }
VEK_INLINE sse::d2 as_pair(vek_complex8 v) { return sse::set_lanes(static_cast<double>(v.re), static_cast<double>(v.im)); }
// The real lane's sign flipped.
VEK_INLINE sse::d2 negate_re(sse::d2 v) { return sse::bit_xor(v, sse::swap_parts(sse::conj_mask<double>())); }

// The term from its factors already in register pairs (av conjugated where op conjugates).
template <class M, arith R>
VEK_INLINE auto complex_pair_term(sse::d2 av, sse::d2 xv) {
  using sse::d2;
  constexpr bool x_first = R == arith::extra ? M::order == terms::x_a : M::x_first_plain;
  d2 f = x_first ? xv : av, g = x_first ? av : xv;
  constexpr bool both = is_complex_v<typename M::A> && is_complex_v<typename M::X>;
  if constexpr (R == arith::extra) {
    if constexpr (both) {
      if constexpr (M::exact_terms) {
        d2 u = sse::mul(sse::dup_re(f), g), v = negate_re(sse::mul(sse::dup_im(f), sse::swap_parts(g)));
        return dd::exact_sum(u, v);
      } else {
        dd::basic_dd<d2> p1 = dd::two_product(sse::dup_re(f), g);
        dd::basic_dd<d2> p2 = dd::two_product(sse::dup_im(f), sse::swap_parts(g));
        return dd::add(p1, dd::basic_dd<d2>{negate_re(p2.head), negate_re(p2.tail)});
      }
    } else if constexpr (M::exact_terms) {
      return dd::exact_single_product(f, g);
    } else {
      return dd::two_product(f, g);
    }
  } else {
    if constexpr (both)
      return sse::addsub(sse::mul(sse::dup_re(f), g), sse::mul(sse::dup_im(f), sse::swap_parts(g)));
    else
      return sse::mul(f, g);
  }
}

template <class M, arith R, conj C>
VEK_INLINE auto complex_lane_term(typename M::A a, typename M::X x) {
  sse::d2 av = as_pair(a), xv = as_pair(x);
  if constexpr (C == conj::yes && is_complex_v<typename M::A>) av = sse::conj(av);
  return complex_pair_term<M, R>(av, xv);
}

template <class M, arith R, conj C, int K, class Walk>
VEK_INLINE void complex_lane_sums(const Walk& w, i64 k0, i64 step, i64 incx, sum_t<M, R> (&s)[K], i64 count) {
  const typename M::A* ap[K];
  const typename M::X* xp[K];
  lane_sum_t<R> acc[K];
  static_for<K>([&](auto j) VEK_INLINE_LAMBDA {
    range<typename M::A, typename M::X> r = w(k0 + j);
    ap[j] = r.a;
    xp[j] = r.xs;
    acc[j] = lane_zero<R>();
  });
  for (i64 t = 0; t < count; ++t)
    static_for<K>([&](auto j) VEK_INLINE_LAMBDA {
      lane_accumulate<R>(acc[j], complex_lane_term<M, R, C>(ap[j][t * step], xp[j][t * incx]));
    });
  static_for<K>([&](auto j) VEK_INLINE_LAMBDA { lane_parts<R>(acc[j], s[j].re, s[j].im); });
}

// The column sweep of complex sums: one output's real and imaginary parts per register, the
// block's outputs updated column by column, each still taking its terms in increasing t.
template <class M, arith R, conj C>
void complex_column_sweep(const typename M::A* a, i64 term_step, const typename M::X* x, i64 incx, i64 count,
                          sum_t<M, R>* s) {
  constexpr int B = sweep_block / 2;
  lane_sum_t<R> acc[B];
  for (int j = 0; j < B; ++j) acc[j] = lane_zero<R>();
  for (i64 t = 0; t < count; ++t) {
    const typename M::A* col = a + t * term_step;
    typename M::X xv = x[t * incx];
    for (int j = 0; j < B; ++j) lane_accumulate<R>(acc[j], complex_lane_term<M, R, C>(col[j], xv));
  }
  for (int j = 0; j < B; ++j) lane_parts<R>(acc[j], s[j].re, s[j].im);
}

// The side-by-side sums of one block in the plain sequences: lanes where they fit.
template <class M, arith R, conj C, int K, class Walk>
VEK_INLINE void block_sums(const Walk& w, i64 k0, i64 step, i64 incx, sum_t<M, R> (&s)[K], i64 count) {
  if constexpr (lanes_fit<M, R> && K % 2 == 0)
    lane_sums<M, R, K / 2>(w, k0, step, incx, s, count);
  else if constexpr (complex_lanes_fit<M, R>)
    complex_lane_sums<M, R, C, K>(w, k0, step, incx, s, count);
  else
    sums<M, R, guard::off, C, K>(w, k0, step, incx, s, count);
}

template <class M, arith R, guard G, conj C, class Walk>
VEK_INLINE typename M::T one_output(const Walk& w, i64 k, i64 step, i64 incx, scalars c, typename M::T y,
                                    typename M::T alpha, typename M::T beta) {
  sum_t<M, R> s[1];
  sums<M, R, G, C, 1>(w, k, step, incx, s, w(k).count);
  return output<M, R, G>(c, s[0], y, alpha, beta);
}

// Outputs per block of side-by-side chains.
template <class M, arith R>
inline constexpr int chains = 4;

// Every output of a call whose case needs the sums.
template <class M, arith R, conj C, class Walk>
void outputs(const Walk& w, i64 count_out, i64 step, i64 incx, strided<typename M::T> y, scalars c,
             typename M::T alpha, typename M::T beta) {
  using T = typename M::T;
  constexpr int K = chains<M, R>;
  auto finish = [&](i64 k, sum_t<M, R> s) VEK_INLINE_LAMBDA {
    T old = c == scalars::general ? y[k] : T{};
    T v = output<M, R, guard::off>(c, s, old, alpha, beta);
    if constexpr (R == arith::extra) {
      if (has_nan(v)) v = one_output<M, R, guard::on, C>(w, k, step, incx, c, old, alpha, beta);
    }
    y[k] = v;
  };
  i64 k = 0;
  if constexpr (lanes_fit<M, R> && std::is_same_v<Walk, dense_walk<typename M::A, typename M::X>>) {
    if (w.out_step == 1 && w.term_step != 1)
      for (; k + sweep_block <= count_out; k += sweep_block) {
        sum_t<M, R> s[sweep_block];
        column_sweep<M, R>(w.a + k, w.term_step, w.x0, incx, w.dot_length, s);
        for (int j = 0; j < sweep_block; ++j) finish(k + j, s[j]);
      }
  } else if constexpr (complex_lanes_fit<M, R> && std::is_same_v<Walk, dense_walk<typename M::A, typename M::X>>) {
    constexpr int B = sweep_block / 2;
    if (w.out_step == 1 && w.term_step != 1)
      for (; k + B <= count_out; k += B) {
        sum_t<M, R> s[B];
        complex_column_sweep<M, R, C>(w.a + k, w.term_step, w.x0, incx, w.dot_length, s);
        for (int j = 0; j < B; ++j) finish(k + j, s[j]);
      }
  }
  for (; k + K <= count_out; k += K) {
    i64 n0 = w(k).count;
    bool equal = true;
    static_for<K>([&](auto j) VEK_INLINE_LAMBDA { equal = equal && w(k + j).count == n0; });
    if (equal) {
      sum_t<M, R> s[K];
      block_sums<M, R, C, K>(w, k, step, incx, s, n0 > 0 ? n0 : 0);
      static_for<K>([&](auto j) VEK_INLINE_LAMBDA { finish(k + j, s[j]); });
    } else {
      for (int j = 0; j < K; ++j) {
        sum_t<M, R> s[1];
        i64 nj = w(k + j).count;
        block_sums<M, R, C, 1>(w, k + j, step, incx, s, nj > 0 ? nj : 0);
        finish(k + j, s[0]);
      }
    }
  }
  for (; k < count_out; ++k) {
    sum_t<M, R> s[1];
    i64 nk = w(k).count;
    block_sums<M, R, C, 1>(w, k, step, incx, s, nk > 0 ? nk : 0);
    finish(k, s[0]);
  }
}

// The outputs of a case that reads no sums: +0, or q alone.
template <class M, arith R>
void scale_only(i64 count_out, strided<typename M::T> y, scalars c, typename M::T beta) {
  using T = typename M::T;
  for (i64 k = 0; k < count_out; ++k) {
    if (c == scalars::zero) {
      y[k] = T{};
      continue;
    }
    T old = y[k];
    T v = output<M, R, guard::off>(c, sum_t<M, R>{}, old, T{}, beta);
    if constexpr (R == arith::extra) {
      if (has_nan(v)) v = output<M, R, guard::on>(c, sum_t<M, R>{}, old, T{}, beta);
    }
    y[k] = v;
  }
}

// A whole call after its checks, in arithmetic R: the case, then the outputs.
template <class M, arith R, class Walk>
void run(const Walk& w, bool conjugated, i64 count_out, i64 step, i64 incx, strided<typename M::T> y, scalars c,
         typename M::T alpha, typename M::T beta) {
  if (c == scalars::zero || c == scalars::beta_only) return scale_only<M, R>(count_out, y, c, beta);
  if (conjugated && is_complex_v<typename M::A>)
    outputs<M, R, conj::yes>(w, count_out, step, incx, y, c, alpha, beta);
  else
    outputs<M, R, conj::no>(w, count_out, step, incx, y, c, alpha, beta);
}

// The arithmetic of a call: the output's own precision for a plain form, prec's choice for an _x
// form; false (return at once, nothing checked) for a prec outside 211 to 214.
template <class T>
VEK_INLINE bool body_of(bool plain, int prec, arith& r) {
  r = plain_arith<T>;
  return plain || arith_of<T>(prec, r);
}

// An enumeration as the hook receives it: its 32 bits zero-extended.
VEK_INLINE i64 enum_value(int v) { return static_cast<i64>(static_cast<std::uint32_t>(v)); }

}  // namespace vek::xblas::mv
