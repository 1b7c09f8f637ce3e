// The engine of the extended-precision matrix-vector families with two sums per output:
//   gemv2      y := alpha*op(A)*(head_x + tail_x) + beta*y, A general;
//   gbmv2      the same with A a band matrix;
//   ge_sum_mv  y := alpha*A*x + beta*B*x, y output only.
// One template over the member (types of y, the matrix and the vector, the operand order of its
// double-double products, the family) and the arithmetic; the walks over A are those of the
// extended gemv and gbmv (matvec.hpp).
//
// Order of operations, per output k (outputs in increasing k, each stored once):
//   - each sum starts at +0 in every part and takes the terms t = 0, 1, ... of the output's range
//     one after the other, s := s + term (s the first operand): the head sum H over head_x and
//     the tail sum T over tail_x (gemv2, gbmv2), or sA over A and sB over B (ge_sum_mv);
//   - a term is the product of the matrix element (its imaginary part negated first when op
//     conjugates) and the vector element: in single or double arithmetic the rounded products,
//     a complex product as (ar*xr - ai*xi, ar*xi + ai*xr); in double-double the two-product of
//     common/double_double.hpp in the member's operand order (complex: re = f.re*g.re (+)
//     -(f.im*g.im), im = f.im*g.re (+) f.re*g.im), exact (p, +0) or the exact sum of exact
//     products when both factors were single;
//   - a sum scaled by a scalar c: s*c (real), c*s (complex, (cr*sr - ci*si, cr*si + ci*sr)), or
//     (cr*s, ci*s) for a real sum and a complex scalar; double-double: S (x) c, the complex
//     double-double by complex double product, or (S (x) cr, S (x) ci);
//   - the beta term of gemv2 and gbmv2: y*beta (real), beta*y (complex); double-double: the
//     two-product with y first (gemv2) or beta first (gbmv2), exact when y is single;
//   - the value stored, by family (class one means the sum itself, a real sum lifted to (s, +0)
//     for a complex output):
//       gemv2:     (alpha*H + alpha*T) + beta*y, the beta term only when beta is not 0, alpha*
//                  omitted when alpha is 1; alpha = 0 stores beta*y (in plain double for a real
//                  output in double-double) or +0 when beta is 0 too;
//       gbmv2:     beta*y + (alpha*H + alpha*T); beta = 0 stores the alpha part, alpha = 0 the
//                  beta term, both 0 store +0; alpha = 0 with beta = 1 returns before the walk;
//       ge_sum_mv: (A side) + (B side), a side omitted when its scalar is 0, the sum itself when
//                  it is 1, scaled otherwise; both 0 store +0.
//     The head of the last double-double sum is stored (rounded to single for single outputs).
// Several outputs run side by side as independent chains, each keeping its own sequence, so no
// result depends on the grouping. A double-double output that comes out NaN is recomputed with
// the guarded sequences of double_double.hpp, which keep the true result where the plain split
// overflows; one that is NaN still (an infinity met in double-double, such as an infinite alpha
// times a zero tail) takes the double path's value where that is not NaN, so infinities come
// through as the double path gives them.
#pragma once

#include <type_traits>

#include "xblas/kernel/default/matvec.hpp"
#include "xblas/kernel/default/matvec2_api.hpp"

namespace vek::xblas::mv2 {

using mv::conj;
using mv::terms;

enum class family { gemv2, gbmv2, sum_mv };
// How a scalar compares in the special-case tables: 0 first, then 1 (a NaN part is neither).
enum class cls { zero, one, other };
template <class T>
VEK_INLINE cls class_of(T v) {
  return is_zero(v) ? cls::zero : is_one(v) ? cls::one : cls::other;
}

template <family F, class T_, class A_, class X_, terms O>
struct member {
  using T = T_;
  using A = A_;
  using X = X_;
  static constexpr family fam = F;
  static constexpr terms order = O;
  // Both factors single: every double-double term is exact in double.
  static constexpr bool exact_terms = std::is_same_v<real_t<A>, float> && std::is_same_v<real_t<X>, float>;
  // A single output: the beta term is exact in double.
  static constexpr bool exact_beta = std::is_same_v<real_t<T>, float>;
  // The double products take the matrix element first (the lane terms of matvec.hpp read it).
  static constexpr bool x_first_plain = false;
};

// ---- arithmetic of one output ----

// A double-double product of a matrix part f and a vector part g in the member's order.
template <guard G, bool Exact, terms O>
VEK_INLINE dd::dd real_term(double f, double g) {
  if constexpr (Exact)
    return dd::exact_single_product(f, g);
  else if constexpr (O == terms::a_x)
    return dd::two_product<G>(f, g);
  else
    return dd::two_product<G>(g, f);
}

template <class M, arith R, guard G, conj C>
VEK_INLINE auto term(typename M::A a, typename M::X x) {
  auto av = work<R>(a);
  if constexpr (C == conj::yes && is_complex_v<typename M::A>) av.im = -av.im;
  auto xv = work<R>(x);
  using P = decltype(av);
  using Q = decltype(xv);
  constexpr bool E = M::exact_terms;
  constexpr terms O = M::order;
  if constexpr (R != arith::extra) {
    return plain_mul(av, xv);
  } else if constexpr (!is_complex_v<P> && !is_complex_v<Q>) {
    return real_term<G, E, O>(av, xv);
  } else if constexpr (is_complex_v<P> && is_complex_v<Q>) {
    if constexpr (E)
      return dd::complex_exact_product<G>(av, xv);
    else if constexpr (O == terms::a_x)
      return dd::complex_two_product_cross<G>(av, xv);
    else
      return dd::complex_two_product_cross<G>(xv, av);
  } else if constexpr (is_complex_v<P>) {
    return cdd{real_term<G, E, O>(av.re, xv), real_term<G, E, O>(av.im, xv)};
  } else {
    return cdd{real_term<G, E, O>(av, xv.re), real_term<G, E, O>(av, xv.im)};
  }
}

template <class M, arith R>
using sum_t = decltype(term<M, R, guard::off, conj::no>(typename M::A{}, typename M::X{}));

template <arith R, guard G, class S>
VEK_INLINE S combine(S s, S t) {
  if constexpr (R == arith::extra)
    return dd::add<G>(s, t);
  else
    return vek::add(s, t);
}

// A sum scaled by alpha or beta.
template <class M, arith R, guard G, class S>
VEK_INLINE auto scale(S s, typename M::T c) {
  using T = typename M::T;
  auto cv = work<R>(c);
  if constexpr (R != arith::extra) {
    if constexpr (!is_complex_v<T>)
      return s * cv;
    else if constexpr (is_complex_v<S> && M::fam == family::sum_mv && M::exact_beta)
      return vek::mul(s, cv);  // the single-complex sums of two products: (sr*cr - si*ci, sr*ci + si*cr)
    else if constexpr (is_complex_v<S>)
      return vek::mul(cv, s);
    else
      return decltype(cv){cv.re * s, cv.im * s};
  } else {
    if constexpr (!is_complex_v<T>)
      return dd::times_double<G>(s, cv);
    else if constexpr (std::is_same_v<S, cdd>)
      return dd::complex_times_complex<G>(s, cv);
    else
      return dd::times_complex<G>(s, cv);
  }
}

// The sum itself as a side of the output: a real sum of a complex output is (s, +0).
template <class M, arith R, class S>
VEK_INLINE auto lift(S s) {
  using T = typename M::T;
  if constexpr (!is_complex_v<T> || is_complex_v<S> || std::is_same_v<S, cdd>)
    return s;
  else if constexpr (R == arith::extra)
    return cdd{s, dd::dd{}};
  else
    return decltype(work<R>(T{})){s, 0};
}

// The beta term of gemv2 and gbmv2.
template <class M, arith R, guard G>
VEK_INLINE auto beta_term(typename M::T y, typename M::T beta) {
  auto be = work<R>(beta), yv = work<R>(y);
  constexpr bool y_first = M::fam == family::gemv2;
  if constexpr (R != arith::extra) {
    if constexpr (is_complex_v<typename M::T>)
      return vek::mul(be, yv);
    else if constexpr (y_first)
      return yv * be;
    else
      return be * yv;
  } else if constexpr (!is_complex_v<typename M::T>) {
    if constexpr (M::exact_beta)
      return dd::exact_single_product(yv, be);
    else if constexpr (y_first)
      return dd::two_product<G>(yv, be);
    else
      return dd::two_product<G>(be, yv);
  } else {
    if constexpr (M::exact_beta)
      return dd::complex_exact_product<G>(yv, be);
    else if constexpr (y_first)
      return dd::complex_two_product_cross<G>(yv, be);
    else
      return dd::complex_two_product_cross<G>(be, yv);
  }
}

// The arithmetic of the alpha = 0 body: gemv2 scales a real y in plain double in its
// double-double path.
template <class M, arith R>
inline constexpr arith scale_arith =
    M::fam == family::gemv2 && R == arith::extra && !is_complex_v<typename M::T> ? arith::dbl : R;

// The value stored for alpha = 0 and beta not 0: the beta term alone.
template <class M, arith R, guard G>
VEK_INLINE typename M::T beta_only(typename M::T y, typename M::T beta) {
  return store_as<typename M::T>(beta_term<M, scale_arith<M, R>, G>(y, beta));
}

// The value stored from the two sums of an output (alpha not 0 in gemv2 and gbmv2; not both
// scalars 0 in ge_sum_mv).
template <class M, arith R, guard G, class S>
VEK_INLINE typename M::T finish(cls ca, cls cb, S s1, S s2, typename M::T y, typename M::T alpha,
                                typename M::T beta) {
  using T = typename M::T;
  if constexpr (M::fam == family::gemv2) {
    auto side = ca == cls::one ? combine<R, G>(lift<M, R>(s1), lift<M, R>(s2))
                               : combine<R, G>(scale<M, R, G>(s1, alpha), scale<M, R, G>(s2, alpha));
    if (cb == cls::zero) return store_as<T>(side);
    return store_as<T>(combine<R, G>(side, beta_term<M, R, G>(y, beta)));
  } else if constexpr (M::fam == family::gbmv2) {
    auto side = combine<R, G>(scale<M, R, G>(s1, alpha), scale<M, R, G>(s2, alpha));
    if (cb == cls::zero) return store_as<T>(side);
    return store_as<T>(combine<R, G>(beta_term<M, R, G>(y, beta), side));
  } else {
    auto a_side = ca == cls::one ? lift<M, R>(s1) : scale<M, R, G>(s1, alpha);
    auto b_side = cb == cls::one ? lift<M, R>(s2) : scale<M, R, G>(s2, beta);
    if (ca == cls::zero) return store_as<T>(b_side);
    if (cb == cls::zero) return store_as<T>(a_side);
    return store_as<T>(combine<R, G>(a_side, b_side));
  }
}

// ---- sums ----

// The first element of a strided vector of n elements, formed only when there are elements
// (with none, the far end of a negative increment lies outside the vector).
template <class V>
VEK_INLINE V* first_of(V* p, i64 n, i64 inc) {
  return n > 0 ? p + start_offset(n, inc) : p;
}

// ---- double sums in register lanes ----
// In double arithmetic a sum runs in a lane of a register: two real outputs side by side (rows
// next to each other in a column share one load), or one complex output's real and imaginary
// parts. Each lane takes its part's scalar sequence: the rounded products of the term (a complex
// one combined once, real first lane subtracting, the imaginary adding), added to the sum.
template <class M, arith R>
inline constexpr bool real_lanes = R == arith::dbl && mv::lanes_fit<M, R>;
template <class M, arith R>
inline constexpr bool complex_lanes = R == arith::dbl && is_complex_v<sum_t<M, R>>;
// The sums the column sweep keeps in lanes: these, and real double-double sums (a head and a
// tail register, the double-double operations over two doubles).
template <class M, arith R>
inline constexpr bool sweep_lanes = mv::lanes_fit<M, R> || complex_lanes<M, R>;

// A matrix element in a register: its two parts, the imaginary negated where op conjugates (a
// real element is spread over both lanes).
template <conj C, class V>
VEK_INLINE sse::d2 matrix_pair(V v) {
  sse::d2 p = mv::as_pair(v);
  if constexpr (C == conj::yes && is_complex_v<V>) p = sse::conj(p);
  return p;
}

// The term of a matrix factor e and a vector factor x in lanes, e first.
template <class M, arith R>
VEK_INLINE auto lane_term(sse::d2 e, sse::d2 x) {
  if constexpr (mv::lanes_fit<M, R>)
    return mv::lane_term<M, R>(e, x);
  else
    return mv::complex_pair_term<M, R>(e, x);
}

// Outputs per block of the column sweep, and columns per pass over the block (one in
// double-double, whose sums fill the registers).
inline constexpr int lane_block = 256;
template <arith R>
inline constexpr int lane_columns = R == arith::extra ? 1 : 4;

// Two sums per output over a block of lane_block outputs that lie next to each other in their
// matrices (output stride 1): s1 over matrix a1 and vector x1, s2 over a2 and x2. gemv2 and
// gbmv2 give one matrix (OneMatrix: a2 is a1, each element loaded once for both sums) with the
// two parts of x; ge_sum_mv gives A and B with one x. A sum not Used is +0 and its matrix is not
// read. The terms are taken lane_columns columns per pass over the block, every output's sums
// kept in a stack block, so each sum still takes its terms in increasing t, one at a time, while
// the matrices are read down their columns.
template <class M, arith R, conj C, bool OneMatrix, bool Use1, bool Use2>
void lane_column_sweep(const typename M::A* a1, i64 ts1, const typename M::A* a2, i64 ts2, const typename M::X* x1,
                       const typename M::X* x2, i64 incx, i64 count, sum_t<M, R>* s1, sum_t<M, R>* s2) {
  using sse::d2;
  using A = typename M::A;
  using X = typename M::X;
  static_assert(!OneMatrix || (Use1 && Use2), "one matrix serves both sums");
  constexpr bool real = mv::lanes_fit<M, R>;
  constexpr int W = real ? 2 : 1;  // outputs per register
  constexpr int P = lane_block / W;
  using V = std::conditional_t<real, mv::lane_sum_t<R>, d2>;
  V acc1[P], acc2[P];
  for (int j = 0; j < P; ++j) acc1[j] = acc2[j] = mv::lane_zero<R>();
  auto accumulate = [](V& v, V t) VEK_INLINE_LAMBDA { mv::lane_accumulate<R>(v, t); };
  auto factor = [](const A* e) VEK_INLINE_LAMBDA {
    if constexpr (real)
      return mv::pair_at(e);
    else
      return matrix_pair<C>(*e);
  };
  auto spread = [](X v) VEK_INLINE_LAMBDA {
    if constexpr (real)
      return sse::splat(widen(v));
    else
      return mv::as_pair(v);
  };
  auto step_terms = [&](i64 t0, auto u) VEK_INLINE_LAMBDA {
    constexpr int Q = decltype(u)::value;
    const A* c1[Q];
    const A* c2[Q];
    d2 y1[Q], y2[Q];
    static_for<Q>([&](auto q) VEK_INLINE_LAMBDA {
      c1[q] = a1 + (t0 + q) * ts1;
      c2[q] = a2 + (t0 + q) * ts2;
      y1[q] = Use1 ? spread(x1[(t0 + q) * incx]) : sse::zero<double>();
      y2[q] = Use2 ? spread(x2[(t0 + q) * incx]) : sse::zero<double>();
    });
    for (int j = 0; j < P; ++j) {
      V v1 = acc1[j], v2 = acc2[j];
      static_for<Q>([&](auto q) VEK_INLINE_LAMBDA {
        if constexpr (Use1) {
          d2 e = factor(c1[q] + W * j);
          accumulate(v1, lane_term<M, R>(e, y1[q]));
          if constexpr (OneMatrix) accumulate(v2, lane_term<M, R>(e, y2[q]));
        }
        if constexpr (Use2 && !OneMatrix) accumulate(v2, lane_term<M, R>(factor(c2[q] + W * j), y2[q]));
      });
      acc1[j] = v1;
      acc2[j] = v2;
    }
  };
  i64 t = 0;
  constexpr int U = lane_columns<R>;
  for (; t + U <= count; t += U) step_terms(t, std::integral_constant<int, U>{});
  for (; t < count; ++t) step_terms(t, std::integral_constant<int, 1>{});
  for (int j = 0; j < P; ++j) {
    if constexpr (real) {
      mv::lane_parts<R>(acc1[j], s1[2 * j], s1[2 * j + 1]);
      mv::lane_parts<R>(acc2[j], s2[2 * j], s2[2 * j + 1]);
    } else {
      mv::lane_parts<R>(acc1[j], s1[j].re, s1[j].im);
      mv::lane_parts<R>(acc2[j], s2[j].re, s2[j].im);
    }
  }
}

// K outputs side by side, each with two sums over one matrix row and two vectors (u, v at the
// same offsets): s1 over u, s2 over v. The ranges come from the walk.
template <class M, arith R, guard G, conj C, int K, class Walk>
VEK_INLINE void pair_sums(const Walk& w, i64 k0, i64 step, const typename M::X* u0, const typename M::X* v0,
                          i64 incx, i64 count, sum_t<M, R> (&s1)[K], sum_t<M, R> (&s2)[K]) {
  const typename M::A* ap[K] = {};  // formed only when there are terms
  const typename M::X* up[K] = {};
  const typename M::X* vp[K] = {};
  static_for<K>([&](auto j) VEK_INLINE_LAMBDA {
    s1[j] = sum_t<M, R>{};
    s2[j] = sum_t<M, R>{};
    if (count > 0) {
      mv::range<typename M::A, typename M::X> r = w(k0 + j);
      ap[j] = r.a;
      up[j] = r.xs;
      vp[j] = v0 + (r.xs - u0);
    }
  });
  // A general matrix: every output meets the same elements of the vectors, loaded once per term.
  constexpr bool shared_x = std::is_same_v<Walk, mv::dense_walk<typename M::A, typename M::X>>;
  if constexpr (mv::lanes_fit<M, R> && K % 2 == 0 && G == guard::off) {
    // Real sums: two outputs in the two lanes of one register, each lane the one-output
    // sequence (the double-double operations are the same templates over two doubles).
    using sse::d2;
    constexpr int P = K / 2;
    mv::lane_sum_t<R> h[P], l[P];
    static_for<P>([&](auto j) VEK_INLINE_LAMBDA { h[j] = l[j] = mv::lane_zero<R>(); });
    for (i64 t = 0; t < count; ++t) {
      d2 su = sse::zero<double>(), sv = sse::zero<double>();
      if constexpr (shared_x) {
        su = sse::splat(widen(up[0][t * incx]));
        sv = sse::splat(widen(vp[0][t * incx]));
      }
      static_for<P>([&](auto j) VEK_INLINE_LAMBDA {
        d2 e = sse::set_lanes(widen(ap[2 * j][t * step]), widen(ap[2 * j + 1][t * step]));
        d2 xu = shared_x ? su : sse::set_lanes(widen(up[2 * j][t * incx]), widen(up[2 * j + 1][t * incx]));
        d2 xv = shared_x ? sv : sse::set_lanes(widen(vp[2 * j][t * incx]), widen(vp[2 * j + 1][t * incx]));
        mv::lane_accumulate<R>(h[j], mv::lane_term<M, R>(e, xu));
        mv::lane_accumulate<R>(l[j], mv::lane_term<M, R>(e, xv));
      });
    }
    static_for<P>([&](auto j) VEK_INLINE_LAMBDA {
      mv::lane_parts<R>(h[j], s1[2 * j], s1[2 * j + 1]);
      mv::lane_parts<R>(l[j], s2[2 * j], s2[2 * j + 1]);
    });
  } else if constexpr (complex_lanes<M, R> && G == guard::off) {
    // Complex double sums: each output's real and imaginary parts in one register.
    using sse::d2;
    d2 h[K], l[K];
    static_for<K>([&](auto j) VEK_INLINE_LAMBDA { h[j] = l[j] = sse::zero<double>(); });
    for (i64 t = 0; t < count; ++t) {
      d2 su = sse::zero<double>(), sv = sse::zero<double>();
      if constexpr (shared_x) {
        su = mv::as_pair(up[0][t * incx]);
        sv = mv::as_pair(vp[0][t * incx]);
      }
      static_for<K>([&](auto j) VEK_INLINE_LAMBDA {
        d2 e = matrix_pair<C>(ap[j][t * step]);
        h[j] = sse::add(h[j], lane_term<M, R>(e, shared_x ? su : mv::as_pair(up[j][t * incx])));
        l[j] = sse::add(l[j], lane_term<M, R>(e, shared_x ? sv : mv::as_pair(vp[j][t * incx])));
      });
    }
    static_for<K>([&](auto j) VEK_INLINE_LAMBDA {
      mv::lane_parts<R>(h[j], s1[j].re, s1[j].im);
      mv::lane_parts<R>(l[j], s2[j].re, s2[j].im);
    });
  } else {
    for (i64 t = 0; t < count; ++t)
      static_for<K>([&](auto j) VEK_INLINE_LAMBDA {
        typename M::A e = ap[j][t * step];
        s1[j] = combine<R, G>(s1[j], term<M, R, G, C>(e, up[j][t * incx]));
        s2[j] = combine<R, G>(s2[j], term<M, R, G, C>(e, vp[j][t * incx]));
      });
  }
}

// The sweep of the sums the lanes do not hold (single sums, complex double-double ones) over a
// block of outputs that lie next to each other in A (output stride 1): the terms are taken
// column by column, every output's two sums kept in a stack block and updated once
// per column, so each sum still takes its terms in increasing t while A is read along its
// columns.
inline constexpr int sweep_block = 64;

template <class M, arith R, conj C>
void column_sweep(const typename M::A* a, i64 term_step, const typename M::X* u, const typename M::X* v,
                  i64 incx, i64 count, sum_t<M, R>* s1, sum_t<M, R>* s2) {
  for (int j = 0; j < sweep_block; ++j) s1[j] = s2[j] = sum_t<M, R>{};
  for (i64 t = 0; t < count; ++t) {
    const typename M::A* col = a + t * term_step;
    typename M::X xu = u[t * incx], xv = v[t * incx];
    for (int j = 0; j < sweep_block; ++j) {
      typename M::A e = col[j];
      s1[j] = combine<R, guard::off>(s1[j], term<M, R, guard::off, C>(e, xu));
      s2[j] = combine<R, guard::off>(s2[j], term<M, R, guard::off, C>(e, xv));
    }
  }
}

// Outputs per block of side-by-side chains: eight for real double sums in lanes over a general
// matrix (four registers per sum, one vector element for all), four otherwise (a band's outputs
// each keep their own places in the vectors).
template <class M, arith R, bool General>
inline constexpr int chains = General && real_lanes<M, R> ? 8 : 4;

// Every output of a gemv2 or gbmv2 call whose case forms sums (alpha not 0).
template <class M, arith R, conj C, class Walk>
void two_part_outputs(const Walk& w, i64 count_out, i64 step, const typename M::X* u0, const typename M::X* v0,
                      i64 incx, strided<typename M::T> y, cls ca, cls cb, typename M::T alpha, typename M::T beta) {
  using T = typename M::T;
  using S = sum_t<M, R>;
  auto finish_at = [&](i64 k, S s1, S s2) VEK_INLINE_LAMBDA {
    T old = cb != cls::zero ? y[k] : T{};
    T v = finish<M, R, guard::off>(ca, cb, s1, s2, old, alpha, beta);
    if constexpr (R == arith::extra) {
      if (has_nan(v)) {
        S g1[1], g2[1];
        i64 nk = w(k).count;
        pair_sums<M, R, guard::on, C, 1>(w, k, step, u0, v0, incx, nk > 0 ? nk : 0, g1, g2);
        v = finish<M, R, guard::on>(ca, cb, g1[0], g2[0], old, alpha, beta);
        if (has_nan(v)) {
          // An infinity met in double-double (an infinite scalar times a zero tail) leaves the
          // double path's value where that has no NaN.
          sum_t<M, arith::dbl> d1[1], d2[1];
          pair_sums<M, arith::dbl, guard::off, C, 1>(w, k, step, u0, v0, incx, nk > 0 ? nk : 0, d1, d2);
          T d = finish<M, arith::dbl, guard::off>(ca, cb, d1[0], d2[0], old, alpha, beta);
          if (!has_nan(d)) v = d;
        }
      }
    }
    y[k] = v;
  };
  i64 k = 0;
  if constexpr (std::is_same_v<Walk, mv::dense_walk<typename M::A, typename M::X>> && sweep_lanes<M, R>) {
    if (w.out_step == 1 && w.term_step != 1)
      for (; k + lane_block <= count_out; k += lane_block) {
        S s1[lane_block], s2[lane_block];
        lane_column_sweep<M, R, C, true, true, true>(w.a + k, w.term_step, w.a + k, w.term_step, u0, v0, incx,
                                                     w.dot_length, s1, s2);
        for (int j = 0; j < lane_block; ++j) finish_at(k + j, s1[j], s2[j]);
      }
  } else if constexpr (std::is_same_v<Walk, mv::dense_walk<typename M::A, typename M::X>>) {
    if (w.out_step == 1 && w.term_step != 1)
      for (; k + sweep_block <= count_out; k += sweep_block) {
        S s1[sweep_block], s2[sweep_block];
        column_sweep<M, R, C>(w.a + k, w.term_step, u0, v0, incx, w.dot_length, s1, s2);
        for (int j = 0; j < sweep_block; ++j) finish_at(k + j, s1[j], s2[j]);
      }
  }
  constexpr int K = chains<M, R, std::is_same_v<Walk, mv::dense_walk<typename M::A, typename M::X>>>;
  for (; k + K <= count_out; k += K) {
    i64 n0 = w(k).count;
    bool equal = true;
    static_for<K>([&](auto j) VEK_INLINE_LAMBDA { equal = equal && w(k + j).count == n0; });
    if (equal) {
      S s1[K], s2[K];
      pair_sums<M, R, guard::off, C, K>(w, k, step, u0, v0, incx, n0 > 0 ? n0 : 0, s1, s2);
      static_for<K>([&](auto j) VEK_INLINE_LAMBDA { finish_at(k + j, s1[j], s2[j]); });
    } else {
      for (int j = 0; j < K; ++j) {
        S s1[1], s2[1];
        i64 nj = w(k + j).count;
        pair_sums<M, R, guard::off, C, 1>(w, k + j, step, u0, v0, incx, nj > 0 ? nj : 0, s1, s2);
        finish_at(k + j, s1[0], s2[0]);
      }
    }
  }
  for (; k < count_out; ++k) {
    S s1[1], s2[1];
    i64 nk = w(k).count;
    pair_sums<M, R, guard::off, C, 1>(w, k, step, u0, v0, incx, nk > 0 ? nk : 0, s1, s2);
    finish_at(k, s1[0], s2[0]);
  }
}

// One sum per output over one matrix (ge_sum_mv's sA or sB), K outputs side by side.
template <class M, arith R, guard G, int K>
VEK_INLINE void row_sums(const typename M::A* a, i64 out_step, i64 term_step, const typename M::X* x, i64 incx,
                         i64 k0, i64 count, sum_t<M, R> (&s)[K]) {
  if constexpr (complex_lanes<M, R> && G == guard::off) {
    // Complex double sums: each output's real and imaginary parts in one register.
    using sse::d2;
    d2 acc[K];
    static_for<K>([&](auto j) VEK_INLINE_LAMBDA { acc[j] = sse::zero<double>(); });
    for (i64 t = 0; t < count; ++t) {
      d2 xv = mv::as_pair(x[t * incx]);
      static_for<K>([&](auto j) VEK_INLINE_LAMBDA {
        acc[j] = sse::add(acc[j], lane_term<M, R>(matrix_pair<conj::no>(a[(k0 + j) * out_step + t * term_step]), xv));
      });
    }
    static_for<K>([&](auto j) VEK_INLINE_LAMBDA { mv::lane_parts<R>(acc[j], s[j].re, s[j].im); });
    return;
  } else if constexpr (real_lanes<M, R> && K % 2 == 0 && G == guard::off) {
    // Real double sums: two outputs in the two lanes of one register.
    using sse::d2;
    constexpr int P = K / 2;
    d2 acc[P];
    static_for<P>([&](auto j) VEK_INLINE_LAMBDA { acc[j] = sse::zero<double>(); });
    for (i64 t = 0; t < count; ++t) {
      d2 xv = sse::splat(widen(x[t * incx]));
      static_for<P>([&](auto j) VEK_INLINE_LAMBDA {
        d2 e = sse::set_lanes(widen(a[(k0 + 2 * j) * out_step + t * term_step]),
                              widen(a[(k0 + 2 * j + 1) * out_step + t * term_step]));
        acc[j] = sse::add(acc[j], lane_term<M, R>(e, xv));
      });
    }
    static_for<P>([&](auto j) VEK_INLINE_LAMBDA { mv::lane_parts<R>(acc[j], s[2 * j], s[2 * j + 1]); });
    return;
  }
  static_for<K>([&](auto j) VEK_INLINE_LAMBDA { s[j] = sum_t<M, R>{}; });
  for (i64 t = 0; t < count; ++t) {
    typename M::X xv = x[t * incx];
    static_for<K>([&](auto j) VEK_INLINE_LAMBDA {
      s[j] = combine<R, G>(s[j], term<M, R, G, conj::no>(a[(k0 + j) * out_step + t * term_step], xv));
    });
  }
}

// Every output of a ge_sum_mv call with a scalar other than 0: the sums of the sides it needs.
template <class M, arith R>
void sum_outputs(const typename M::A* a, const typename M::A* b, i64 out_a, i64 out_b, i64 term_a, i64 term_b,
                 const typename M::X* x, i64 incx, i64 m, i64 n, strided<typename M::T> y, cls ca, cls cb,
                 typename M::T alpha, typename M::T beta) {
  using T = typename M::T;
  using S = sum_t<M, R>;
  bool need_a = ca != cls::zero, need_b = cb != cls::zero;
  auto block = [&](auto g, auto kk, i64 k0, S (&sa)[decltype(kk)::value], S (&sb)[decltype(kk)::value])
                   VEK_INLINE_LAMBDA {
    constexpr guard G = decltype(g)::value;
    constexpr int K = decltype(kk)::value;
    static_for<K>([&](auto j) VEK_INLINE_LAMBDA { sa[j] = sb[j] = S{}; });
    if (need_a) row_sums<M, R, G, K>(a, out_a, term_a, x, incx, k0, n, sa);
    if (need_b) row_sums<M, R, G, K>(b, out_b, term_b, x, incx, k0, n, sb);
  };
  auto finish_at = [&](i64 k, S sa, S sb) VEK_INLINE_LAMBDA {
    T v = finish<M, R, guard::off>(ca, cb, sa, sb, T{}, alpha, beta);
    if constexpr (R == arith::extra) {
      if (has_nan(v)) {
        S ga[1], gb[1];
        block(std::integral_constant<guard, guard::on>{}, std::integral_constant<int, 1>{}, k, ga, gb);
        v = finish<M, R, guard::on>(ca, cb, ga[0], gb[0], T{}, alpha, beta);
        if (has_nan(v)) {
          // As for the two-part members: the double path's value where that has no NaN.
          sum_t<M, arith::dbl> da[1] = {}, db[1] = {};
          if (need_a) row_sums<M, arith::dbl, guard::off, 1>(a, out_a, term_a, x, incx, k, n, da);
          if (need_b) row_sums<M, arith::dbl, guard::off, 1>(b, out_b, term_b, x, incx, k, n, db);
          T d = finish<M, arith::dbl, guard::off>(ca, cb, da[0], db[0], T{}, alpha, beta);
          if (!has_nan(d)) v = d;
        }
      }
    }
    y[k] = v;
  };
  i64 k = 0;
  if constexpr (sweep_lanes<M, R>) {
    // Outputs next to each other in both matrices: the column sweep.
    auto sweep = [&](auto use_a, auto use_b, S* sa, S* sb) VEK_INLINE_LAMBDA {
      lane_column_sweep<M, R, conj::no, false, decltype(use_a)::value, decltype(use_b)::value>(
          a + k, term_a, b + k, term_b, x, x, incx, n, sa, sb);
    };
    if (out_a == 1 && out_b == 1 && m >= lane_block)
      for (; k + lane_block <= m; k += lane_block) {
        S sa[lane_block], sb[lane_block];
        if (need_a && need_b)
          sweep(std::true_type{}, std::true_type{}, sa, sb);
        else if (need_a)
          sweep(std::true_type{}, std::false_type{}, sa, sb);
        else
          sweep(std::false_type{}, std::true_type{}, sa, sb);
        for (int j = 0; j < lane_block; ++j) finish_at(k + j, sa[j], sb[j]);
      }
  }
  constexpr int K = chains<M, R, true>;
  for (; k + K <= m; k += K) {
    S sa[K], sb[K];
    block(std::integral_constant<guard, guard::off>{}, std::integral_constant<int, K>{}, k, sa, sb);
    static_for<K>([&](auto j) VEK_INLINE_LAMBDA { finish_at(k + j, sa[j], sb[j]); });
  }
  for (; k < m; ++k) {
    S sa[1], sb[1];
    block(std::integral_constant<guard, guard::off>{}, std::integral_constant<int, 1>{}, k, sa, sb);
    finish_at(k, sa[0], sb[0]);
  }
}

// The outputs of gemv2 and gbmv2 with alpha = 0: +0, or the beta term alone (A and x unread).
template <class M, arith R>
void beta_outputs(i64 count_out, strided<typename M::T> y, cls cb, typename M::T beta) {
  using T = typename M::T;
  for (i64 k = 0; k < count_out; ++k) {
    if (cb == cls::zero) {
      y[k] = T{};
      continue;
    }
    T v = beta_only<M, R, guard::off>(y[k], beta);
    if constexpr (scale_arith<M, R> == arith::extra) {
      if (has_nan(v)) v = beta_only<M, R, guard::on>(y[k], beta);
      if (has_nan(v)) {
        T d = beta_only<M, arith::dbl, guard::off>(y[k], beta);
        if (!has_nan(d)) v = d;
      }
    }
    y[k] = v;
  }
}

// A gemv2 or gbmv2 call after its checks: the case, then the outputs.
template <class M, arith R, class Walk>
void run_two_part(const Walk& w, bool conjugated, i64 count_out, i64 step, const typename M::X* u0,
                  const typename M::X* v0, i64 incx, strided<typename M::T> y, cls ca, cls cb, typename M::T alpha,
                  typename M::T beta) {
  if (ca == cls::zero) return beta_outputs<M, R>(count_out, y, cb, beta);
  // A real matrix has nothing to conjugate: one body.
  if constexpr (is_complex_v<typename M::A>) {
    if (conjugated) return two_part_outputs<M, R, conj::yes>(w, count_out, step, u0, v0, incx, y, ca, cb, alpha, beta);
  }
  two_part_outputs<M, R, conj::no>(w, count_out, step, u0, v0, incx, y, ca, cb, alpha, beta);
}

}  // namespace vek::xblas::mv2
