// The element engine of the extended-precision matrix-matrix families: general (gemm),
// symmetric (symm) and Hermitian (hemm) multiply, C := alpha*X*Y + beta*C, one template over the
// member (types of C, of the row operand X and of the column operand Y, the first factor of its
// extended products), the arithmetic and the body. The member tables, the argument lists and
// the declarations of every export are here too; each family's source instantiates them.
//
// The problem: element (i, j), i < rows, j < cols, is the sum over l = 0 .. depth-1 of
// x(i, l)*y(l, j), combined with alpha, beta and the old value of its element of C.
//   gemm: x = op(A)(i, l), y = op(B)(l, j), element (i, j) of C.
//   symm: side 141: x = A(i, l) from the stored triangle, y = B(l, j), element (i, j) of C;
//         side 142: x = A(i, l), y = B(j, l), element (j, i) of C (C = B*A, each element of the
//         problem the same dot product with the element of A as the first factor).
//   hemm: as symm, with the elements of the mirrored stretch conjugated (see the symm walk).
//
// Order of operations, fixed per element (elements in any order, each stored once):
//   - one accumulator per part, starting at +0 (double-double (+0, +0)); the terms in increasing
//     l, s := s + term, s the first operand; no partial sums, no regrouping;
//   - a term: a conjugated imaginary part is negated as read; then, in the arithmetic of the body,
//       single/dbl: the rounded products of the inputs (widened to double for dbl), a complex
//         product (xr*yr - xi*yi, xr*yi + xi*yr), a real factor times each part;
//       extra: a real product two_product(x, y) (y first where the member says), or (x*y, +0)
//         when both factors were single; a complex product re = tp(xr,yr) (+) -tp(xi,yi),
//         im = tp(xi,yr) (+) tp(xr,yi), or each part exact_sum of its two exact products when both
//         factors were single; a real factor times each part as a two-product;
//   - t = alpha*s: real s*alpha, complex (sr*ar - si*ai, sr*ai + si*ar), a real sum in a complex
//     C (ar*s, ai*s); extra: S (x) alpha part by part, re = Sr(x)ar (+) -(Si(x)ai),
//     im = Si(x)ar (+) Sr(x)ai;
//   - u = beta*c with the element of C first: real c*beta; complex (cr*br - ci*bi, cr*bi + ci*br);
//     extra: a double C two_product(c, beta) (complex: the complex form above), a single C the
//     exact products ((q, +0), or exact_sum of the two of each part);
//   - the bodies, chosen once per call:
//       zero (alpha 0):          u; at 214 a real C stores the double product c*beta;
//       zero, beta 0:            +0 in every part; C is not read;
//       copy (alpha 1, beta 0):  s (a real sum in a complex C: (s, +0)); C is not read;
//       one (alpha 1):           u + s (a real sum in a complex C: (ur + s, ui + 0));
//       general:                 t + u;
//       general, beta 0:         t; C is not read;
//     extra: every + is the double-double (+), the stored value the head (rounded to single
//     for single C).
// An extra-path element whose stored value comes out NaN is computed again with the guarded
// double-double sequences (common/double_double.hpp) before its store: they keep the true result
// where a plain split overflows and let infinities through as the double path does.
// Tiles: neighbouring elements of a row run side by side in the lanes of registers (see below),
// each lane the one-element sequence of its part; so the tiling changes no result.
// Memory: reads only the elements of X and Y that the terms name (the stored triangle of A in
// symm and hemm) and, where the body reads it, C; writes only the elements of C; allocates nothing.
#pragma once

#include <cstdint>
#include <type_traits>

#include "common/double_double.hpp"
#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "xblas/kernel/default/matvec.hpp"
#include "xblas/kernel/default/xblas.hpp"
#include "xblas/kernel/default/xblas_api.hpp"

// ---- member tables ----
//
//   M(name, C, A, B, forms, first)
//
// C is the type of C, alpha and beta; A and B those of the elements of A and B. forms is x_only
// or plain_and_x (the plain form computes as name_x at C's own precision). first is the first
// factor of an extended product of an element of A and an element of B: a_b or b_a.
#define VEK_XBLAS_GEMM_MEMBERS(M)                                            \
  M(sgemm, float, float, float, x_only, a_b)                                 \
  M(dgemm, double, double, double, x_only, a_b)                              \
  M(dgemm_d_s, double, double, float, plain_and_x, a_b)                      \
  M(dgemm_s_d, double, float, double, plain_and_x, a_b)                      \
  M(dgemm_s_s, double, float, float, plain_and_x, a_b)                       \
  M(cgemm, vek_complex8, vek_complex8, vek_complex8, x_only, a_b)            \
  M(cgemm_c_s, vek_complex8, vek_complex8, float, plain_and_x, a_b)          \
  M(cgemm_s_c, vek_complex8, float, vek_complex8, plain_and_x, a_b)          \
  M(cgemm_s_s, vek_complex8, float, float, plain_and_x, a_b)                 \
  M(zgemm, vek_complex16, vek_complex16, vek_complex16, x_only, a_b)         \
  M(zgemm_c_c, vek_complex16, vek_complex8, vek_complex8, plain_and_x, a_b)  \
  M(zgemm_c_z, vek_complex16, vek_complex8, vek_complex16, plain_and_x, b_a) \
  M(zgemm_z_c, vek_complex16, vek_complex16, vek_complex8, plain_and_x, a_b) \
  M(zgemm_z_d, vek_complex16, vek_complex16, double, plain_and_x, b_a)       \
  M(zgemm_d_z, vek_complex16, double, vek_complex16, plain_and_x, a_b)       \
  M(zgemm_d_d, vek_complex16, double, double, plain_and_x, a_b)

#define VEK_XBLAS_SYMM_MEMBERS(M)                                            \
  M(ssymm, float, float, float, x_only, a_b)                                 \
  M(dsymm, double, double, double, x_only, a_b)                              \
  M(dsymm_d_s, double, double, float, plain_and_x, a_b)                      \
  M(dsymm_s_d, double, float, double, plain_and_x, a_b)                      \
  M(dsymm_s_s, double, float, float, plain_and_x, a_b)                       \
  M(csymm, vek_complex8, vek_complex8, vek_complex8, x_only, a_b)            \
  M(csymm_c_s, vek_complex8, vek_complex8, float, plain_and_x, a_b)          \
  M(csymm_s_c, vek_complex8, float, vek_complex8, plain_and_x, a_b)          \
  M(csymm_s_s, vek_complex8, float, float, plain_and_x, a_b)                 \
  M(zsymm, vek_complex16, vek_complex16, vek_complex16, x_only, a_b)         \
  M(zsymm_c_c, vek_complex16, vek_complex8, vek_complex8, plain_and_x, a_b)  \
  M(zsymm_c_z, vek_complex16, vek_complex8, vek_complex16, plain_and_x, a_b) \
  M(zsymm_z_c, vek_complex16, vek_complex16, vek_complex8, plain_and_x, a_b) \
  M(zsymm_d_z, vek_complex16, double, vek_complex16, plain_and_x, a_b)       \
  M(zsymm_z_d, vek_complex16, vek_complex16, double, plain_and_x, a_b)       \
  M(zsymm_d_d, vek_complex16, double, double, plain_and_x, a_b)

#define VEK_XBLAS_HEMM_MEMBERS(M)                                            \
  M(chemm, vek_complex8, vek_complex8, vek_complex8, x_only, a_b)            \
  M(chemm_c_s, vek_complex8, vek_complex8, float, plain_and_x, a_b)          \
  M(zhemm, vek_complex16, vek_complex16, vek_complex16, x_only, a_b)         \
  M(zhemm_c_c, vek_complex16, vek_complex8, vek_complex8, plain_and_x, a_b)  \
  M(zhemm_c_z, vek_complex16, vek_complex8, vek_complex16, plain_and_x, a_b) \
  M(zhemm_z_c, vek_complex16, vek_complex16, vek_complex8, plain_and_x, a_b) \
  M(zhemm_z_d, vek_complex16, vek_complex16, double, plain_and_x, a_b)

// ---- argument lists and declarations ----

#define VEK_XBLAS_GEMM_ARGS(T, A, B)                                                                               \
  int order, int transa, int transb, vek::i64 m, vek::i64 n, vek::i64 k, vek::xblas::scalar_arg<T> alpha,        \
      const A* a, vek::i64 lda, const B* b, vek::i64 ldb, vek::xblas::scalar_arg<T> beta, T* c, vek::i64 ldc
#define VEK_XBLAS_GEMM_REFS(T, A, B)                                                                              \
  const int* transa, const int* transb, const vek::i64* m, const vek::i64* n, const vek::i64* k, const T* alpha, \
      const A* a, const vek::i64* lda, const B* b, const vek::i64* ldb, const T* beta, T* c, const vek::i64* ldc
#define VEK_XBLAS_SYMM_ARGS(T, A, B)                                                                      \
  int order, int side, int uplo, vek::i64 m, vek::i64 n, vek::xblas::scalar_arg<T> alpha, const A* a,   \
      vek::i64 lda, const B* b, vek::i64 ldb, vek::xblas::scalar_arg<T> beta, T* c, vek::i64 ldc
#define VEK_XBLAS_SYMM_REFS(T, A, B)                                                                            \
  const int* side, const int* uplo, const vek::i64* m, const vek::i64* n, const T* alpha, const A* a,         \
      const vek::i64* lda, const B* b, const vek::i64* ldb, const T* beta, T* c, const vek::i64* ldc
#define VEK_XBLAS_HEMM_ARGS VEK_XBLAS_SYMM_ARGS
#define VEK_XBLAS_HEMM_REFS VEK_XBLAS_SYMM_REFS

#define VEK_XBLAS_DECLARE_MATMUL(FAMILY, name, T, A, B, forms)                                       \
  VEK_API void vek_xblas_qj_BLAS_##name##_x(VEK_XBLAS_##FAMILY##_ARGS(T, A, B), int prec);           \
  VEK_API void vek_xblas_qj_blas_##name##_x(VEK_XBLAS_##FAMILY##_REFS(T, A, B), const int* prec);    \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_##FAMILY##_ARGS(T, A, B));    \
                       VEK_API void vek_xblas_qj_blas_##name(VEK_XBLAS_##FAMILY##_REFS(T, A, B));)
#define VEK_XBLAS_DECLARE_GEMM(name, T, A, B, forms, first) VEK_XBLAS_DECLARE_MATMUL(GEMM, name, T, A, B, forms)
#define VEK_XBLAS_DECLARE_SYMM(name, T, A, B, forms, first) VEK_XBLAS_DECLARE_MATMUL(SYMM, name, T, A, B, forms)
#define VEK_XBLAS_DECLARE_HEMM(name, T, A, B, forms, first) VEK_XBLAS_DECLARE_MATMUL(HEMM, name, T, A, B, forms)

VEK_XBLAS_GEMM_MEMBERS(VEK_XBLAS_DECLARE_GEMM)
VEK_XBLAS_SYMM_MEMBERS(VEK_XBLAS_DECLARE_SYMM)
VEK_XBLAS_HEMM_MEMBERS(VEK_XBLAS_DECLARE_HEMM)

namespace vek::xblas::mm {

// Enumeration values of the published standard.
inline constexpr int side_left = 141, side_right = 142;
inline constexpr int uplo_upper = 121, uplo_lower = 122;

// The first factor of an extended product of an element of A and an element of B.
enum class first { a_b, b_a };
enum class conj { no, yes };
// The body of a call, chosen once from alpha and beta.
enum class body { zero, zero_beta0, copy, one, general, general_beta0 };

template <class T_, class A_, class B_, first F>
struct member {
  using T = T_;
  using A = A_;
  using B = B_;
  static constexpr first order = F;
  // Both factors single: every extended term is exact in double.
  static constexpr bool exact_terms = std::is_same_v<real_t<A>, float> && std::is_same_v<real_t<B>, float>;
  // A single C: beta*c is exact in double.
  static constexpr bool exact_beta = std::is_same_v<real_t<T>, float>;
  static constexpr bool real_sum = !is_complex_v<A> && !is_complex_v<B>;
};

// ---- arithmetic of one element ----

template <arith R, guard G, bool Exact>
VEK_INLINE dd::dd real_two(double x, double y) {
  if constexpr (Exact)
    return dd::exact_single_product(x, y);
  else
    return dd::two_product<G>(x, y);
}

// x*y with x from A and y from B, each conjugated first where Cx, Cy say.
template <class M, arith R, guard G, conj Cx, conj Cy = conj::no>
VEK_INLINE auto term(typename M::A a, typename M::B b) {
  using A = typename M::A;
  using B = typename M::B;
  auto x = work<R>(a);
  auto y = work<R>(b);
  if constexpr (Cx == conj::yes && is_complex_v<A>) x.im = -x.im;
  if constexpr (Cy == conj::yes && is_complex_v<B>) y.im = -y.im;
  constexpr bool E = M::exact_terms, yf = M::order == first::b_a;
  if constexpr (R != arith::extra) {
    return plain_mul(x, y);
  } else if constexpr (is_complex_v<A> && is_complex_v<B>) {
    if constexpr (E)
      return dd::complex_exact_product<G>(x, y);
    else if constexpr (yf)
      return dd::complex_two_product_cross<G>(y, x);
    else
      return dd::complex_two_product_cross<G>(x, y);
  } else if constexpr (is_complex_v<A>) {
    if constexpr (yf && !E)
      return cdd{dd::two_product<G>(y, x.re), dd::two_product<G>(y, x.im)};
    else
      return cdd{real_two<R, G, E>(x.re, y), real_two<R, G, E>(x.im, y)};
  } else if constexpr (is_complex_v<B>) {
    if constexpr (yf && !E)
      return cdd{dd::two_product<G>(y.re, x), dd::two_product<G>(y.im, x)};
    else
      return cdd{real_two<R, G, E>(x, y.re), real_two<R, G, E>(x, y.im)};
  } else {
    if constexpr (yf && !E)
      return dd::two_product<G>(y, x);
    else
      return real_two<R, G, E>(x, y);
  }
}

template <class M, arith R>
using sum_t = decltype(term<M, R, guard::off, conj::no>(typename M::A{}, typename M::B{}));

template <arith R, guard G, class S>
VEK_INLINE S accumulate(S s, S t) {
  if constexpr (R == arith::extra)
    return dd::add<G>(s, t);
  else
    return vek::add(s, t);
}

// alpha and beta of a call, with the once-made splits of their parts for the extra path.
template <class T>
struct scalars {
  T alpha, beta;
  dd::halves ar, ai, br, bi;
  scalars(T a, T b) : alpha(a), beta(b) {
    if constexpr (is_complex_v<T>) {
      ar = dd::split(static_cast<double>(a.re));
      ai = dd::split(static_cast<double>(a.im));
      br = dd::split(static_cast<double>(b.re));
      bi = dd::split(static_cast<double>(b.im));
    } else {
      ar = dd::split(static_cast<double>(a));
      br = dd::split(static_cast<double>(b));
    }
  }
};
// The split of v: the call's own for the plain sequences, the guarded split otherwise.
template <guard G>
VEK_INLINE dd::halves halves_of(double v, const dd::halves& made) {
  if constexpr (G == guard::off)
    return made;
  else
    return dd::split<G>(v);
}

// t = alpha*s.
template <class M, arith R, guard G, class S>
VEK_INLINE auto alpha_times(S s, const scalars<typename M::T>& k) {
  using T = typename M::T;
  auto al = work<R>(k.alpha);
  if constexpr (R != arith::extra) {
    if constexpr (is_complex_v<T> && !is_complex_v<S>)
      return decltype(al){al.re * s, al.im * s};
    else if constexpr (is_complex_v<T>)
      return vek::mul(s, al);
    else
      return s * al;
  } else {
    if constexpr (!is_complex_v<T>)
      return dd::times_double<G>(s, al, halves_of<G>(al, k.ar));
    else if constexpr (std::is_same_v<S, cdd>)
      return dd::complex_times_complex<G>(s, al, halves_of<G>(al.re, k.ar), halves_of<G>(al.im, k.ai));
    else
      return cdd{dd::times_double<G>(s, al.re, halves_of<G>(al.re, k.ar)),
                 dd::times_double<G>(s, al.im, halves_of<G>(al.im, k.ai))};
  }
}

// u = beta*c, the element of C first.
template <class M, arith R, guard G>
VEK_INLINE auto beta_times(typename M::T c, const scalars<typename M::T>& k) {
  using T = typename M::T;
  auto be = work<R>(k.beta), cv = work<R>(c);
  if constexpr (R != arith::extra) {
    if constexpr (is_complex_v<T>)
      return vek::mul(cv, be);
    else
      return cv * be;
  } else if constexpr (is_complex_v<T>) {
    if constexpr (M::exact_beta)
      return dd::complex_exact_product<G>(cv, be);
    else
      return dd::complex_two_product_cross<G>(cv, be);
  } else if constexpr (M::exact_beta) {
    return dd::exact_single_product(cv, be);
  } else {
    return dd::two_product<G>(cv, dd::split<G>(cv), be, halves_of<G>(be, k.br));
  }
}

// u + s of the one body: a real sum in a complex C adds +0 to the imaginary part.
template <arith R, guard G, class U, class S>
VEK_INLINE U plus_sum(U u, S s) {
  if constexpr (R == arith::extra) {
    if constexpr (std::is_same_v<U, cdd> && std::is_same_v<S, dd::dd>)
      return cdd{dd::add<G>(u.re, s), dd::add<G>(u.im, dd::dd{0.0, 0.0})};
    else
      return dd::add<G>(u, s);
  } else {
    if constexpr (is_complex_v<U> && !is_complex_v<S>)
      return U{u.re + s, u.im + decltype(s){0}};
    else
      return vek::add(u, s);
  }
}

template <arith R, guard G, class P>
VEK_INLINE P combine(P t, P u) {
  if constexpr (R == arith::extra)
    return dd::add<G>(t, u);
  else
    return vek::add(t, u);
}

// The stored value of an element from its sum s and its old value c (read only where the body
// reads it).
template <class M, arith R, guard G, class S>
VEK_INLINE typename M::T element(body bd, S s, typename M::T c, const scalars<typename M::T>& k) {
  using T = typename M::T;
  switch (bd) {
    case body::zero_beta0: return T{};
    case body::zero:
      if constexpr (R == arith::extra && !is_complex_v<T>)
        return store_as<T>(beta_times<M, arith::dbl, G>(c, k));
      else
        return store_as<T>(beta_times<M, R, G>(c, k));
    case body::copy: return mv::sum_as_output<T>(s);
    case body::one: return store_as<T>(plus_sum<R, G>(beta_times<M, R, G>(c, k), s));
    case body::general_beta0: return store_as<T>(alpha_times<M, R, G>(s, k));
    default: return store_as<T>(combine<R, G>(alpha_times<M, R, G>(s, k), beta_times<M, R, G>(c, k)));
  }
}

VEK_INLINE bool reads_c(body bd) { return bd == body::zero || bd == body::one || bd == body::general; }
VEK_INLINE bool forms_sums(body bd) { return bd != body::zero && bd != body::zero_beta0; }

// ---- the walk ----

// One stretch of a row's terms: count elements of A from a, step apart, conjugated or not.
template <class A>
struct stretch {
  const A* a;
  i64 step, count;
  bool conjugated;
};

// Where the terms of element (i, j) and the element itself lie.
//   gemm: row i is one stretch from a + i*row_step, step lead_step, depth terms;
//   symm/hemm: row i's leading stretch (l < i) from a + p*i, step q, and its trailing stretch
//     (l >= i, from the diagonal) from a + (p + q)*i, step p (the stored triangle both ways).
// Column j of Y: y(l, j) at b + j*col_step + l*depth_step. Element (i, j) of C at
// c + i*c_row + j*c_col.
template <class A, class B, class T>
struct walk {
  const A* a;
  i64 p, q;
  bool symmetric;
  bool conj_lead, conj_trail;
  bool conj_b;  // gemm's transb 113 on a complex B
  const B* b;
  i64 col_step, depth_step;
  T* c;
  i64 c_row, c_col;
  i64 rows, cols, depth;
  VEK_INLINE stretch<A> lead(i64 i) const {
    if (!symmetric) return {a + i * p, q, depth, conj_lead};
    return {a + p * i, q, i, conj_lead};
  }
  VEK_INLINE stretch<A> trail(i64 i) const {
    if (!symmetric) return {a, 0, 0, false};
    return {a + (p + q) * i, p, depth - i, conj_trail};
  }
  VEK_INLINE const B* column(i64 j) const { return b + j * col_step; }
  VEK_INLINE T& at(i64 i, i64 j) const { return c[i * c_row + j * c_col]; }
};

template <class M, arith R, guard G, conj Cx, conj Cy>
VEK_INLINE void add_stretch(sum_t<M, R>& s, const typename M::A* x, i64 xs, const typename M::B* y, i64 ys,
                            i64 count) {
  for (i64 t = 0; t < count; ++t) s = accumulate<R, G>(s, term<M, R, G, Cx, Cy>(x[t * xs], y[t * ys]));
}
template <class M, arith R, guard G>
VEK_INLINE void add_stretch(sum_t<M, R>& s, const stretch<typename M::A>& st, const typename M::B* y, i64 ys,
                            bool conj_b) {
  constexpr bool ca = is_complex_v<typename M::A>, cb = is_complex_v<typename M::B>;
  if (ca && st.conjugated) {
    if (cb && conj_b)
      add_stretch<M, R, G, conj::yes, conj::yes>(s, st.a, st.step, y, ys, st.count);
    else
      add_stretch<M, R, G, conj::yes, conj::no>(s, st.a, st.step, y, ys, st.count);
  } else if (cb && conj_b) {
    add_stretch<M, R, G, conj::no, conj::yes>(s, st.a, st.step, y, ys, st.count);
  } else {
    add_stretch<M, R, G, conj::no, conj::no>(s, st.a, st.step, y, ys, st.count);
  }
}

// The sum of element (i, j), one term after the other.
template <class M, arith R, guard G, class W>
VEK_INLINE sum_t<M, R> element_sum(const W& w, i64 i, i64 j) {
  sum_t<M, R> s{};
  const typename M::B* y = w.column(j);
  stretch<typename M::A> l = w.lead(i), t = w.trail(i);
  add_stretch<M, R, G>(s, l, y, w.depth_step, w.conj_b);
  add_stretch<M, R, G>(s, t, y + l.count * w.depth_step, w.depth_step, w.conj_b);
  return s;
}

// ---- tiles: neighbouring elements of a row in the lanes of registers ----
//
// A real sum: two elements (j, j+1) per register, lane by lane the one-element sequence. A
// complex sum: one element per register, its real part in lane 0 and its imaginary part in
// lane 1; a complex term's two products of each part are formed lane-wise ((xr*yr, xr*yi) and
// (xi*yi, xi*yr) with lane 0 of the second negated, or the two-products in the member's factor
// order) and joined by one lane-wise subtraction/addition or double-double sum, which is the
// scalar sequence of each part. A tile holds `tile_regs` registers, independent chains that
// share the element of A of each term.

inline constexpr int tile_regs = 4;

template <class M, arith R>
inline constexpr bool tiles_fit = R != arith::single;
template <class M>
inline constexpr int per_reg = M::real_sum ? 2 : 1;

template <arith R>
using lane_t = std::conditional_t<R == arith::extra, dd::basic_dd<sse::d2>, sse::d2>;

VEK_INLINE sse::d2 pair_of(double v) { return sse::splat(v); }
VEK_INLINE sse::d2 pair_of(float v) { return sse::splat(static_cast<double>(v)); }
VEK_INLINE sse::d2 pair_of(vek_complex16 v) { return sse::set_lanes(v.re, v.im); }
VEK_INLINE sse::d2 pair_of(vek_complex8 v) { return sse::set_lanes(double(v.re), double(v.im)); }
// Lane 0's sign flipped (of both parts of a double-double).
VEK_INLINE sse::d2 flip_low(sse::d2 v) { return sse::bit_xor(v, sse::set_lanes(-0.0, 0.0)); }
VEK_INLINE dd::basic_dd<sse::d2> flip_low(dd::basic_dd<sse::d2> v) { return {flip_low(v.head), flip_low(v.tail)}; }

template <bool YFirst>
VEK_INLINE dd::basic_dd<sse::d2> lane_two(sse::d2 x, sse::d2 y) {
  if constexpr (YFirst)
    return dd::two_product(y, x);
  else
    return dd::two_product(x, y);
}

// The term of lane pair (x, y): x from A (conjugated where Cx), y from B (Cy); for a real sum x
// is one element spread over both lanes and y the two elements' values.
template <class M, arith R, conj Cx, conj Cy>
VEK_INLINE lane_t<R> lane_term(sse::d2 x, sse::d2 y) {
  using A = typename M::A;
  using B = typename M::B;
  constexpr bool ca = is_complex_v<A>, cb = is_complex_v<B>, E = M::exact_terms, yf = M::order == first::b_a;
  if constexpr (Cx == conj::yes && ca) x = sse::conj(x);
  if constexpr (Cy == conj::yes && cb) y = sse::conj(y);
  if constexpr (R != arith::extra) {
    if constexpr (ca && cb)
      return sse::addsub(sse::mul(sse::dup_re(x), y), sse::mul(sse::dup_im(x), sse::swap_parts(y)));
    else
      return sse::mul(x, y);
  } else if constexpr (ca && cb) {
    if constexpr (E) {
      // re = exact_sum(xr*yr, -(xi*yi)), im = exact_sum(xr*yi, xi*yr)
      return dd::exact_sum(sse::mul(sse::dup_re(x), y), flip_low(sse::mul(sse::dup_im(x), sse::swap_parts(y))));
    } else {
      // re = tp(xr, yr) (+) -tp(xi, yi), im = tp(xi, yr) (+) tp(xr, yi)
      dd::basic_dd<sse::d2> p1 = lane_two<yf>(x, sse::dup_re(y));
      dd::basic_dd<sse::d2> p2 = lane_two<yf>(sse::swap_parts(x), sse::dup_im(y));
      return dd::add(p1, flip_low(p2));
    }
  } else if constexpr (E) {
    return dd::exact_single_product(x, y);
  } else {
    return lane_two<yf>(x, y);
  }
}

template <class M, arith R, conj Cx, conj Cy>
VEK_INLINE void tile_stretch(lane_t<R> (&s)[tile_regs], const typename M::A* x, i64 xs,
                             const typename M::B* const (&y)[tile_regs * per_reg<M>], i64 ys, i64 count) {
  for (i64 t = 0; t < count; ++t) {
    sse::d2 xv = pair_of(x[t * xs]);
    static_for<tile_regs>([&](auto r) VEK_INLINE_LAMBDA {
      sse::d2 yv;
      if constexpr (per_reg<M> == 2)
        yv = sse::set_lanes(widen(y[2 * r][t * ys]), widen(y[2 * r + 1][t * ys]));
      else
        yv = pair_of(y[r][t * ys]);
      lane_t<R> v = lane_term<M, R, Cx, Cy>(xv, yv);
      if constexpr (R == arith::extra)
        s[r] = dd::add(s[r], v);
      else
        s[r] = sse::add(s[r], v);
    });
  }
}
template <class M, arith R>
VEK_INLINE void tile_stretch(lane_t<R> (&s)[tile_regs], const stretch<typename M::A>& st,
                             const typename M::B* const (&y)[tile_regs * per_reg<M>], i64 ys, bool conj_b) {
  constexpr bool ca = is_complex_v<typename M::A>, cb = is_complex_v<typename M::B>;
  if (ca && st.conjugated) {
    if (cb && conj_b)
      tile_stretch<M, R, conj::yes, conj::yes>(s, st.a, st.step, y, ys, st.count);
    else
      tile_stretch<M, R, conj::yes, conj::no>(s, st.a, st.step, y, ys, st.count);
  } else if (cb && conj_b) {
    tile_stretch<M, R, conj::no, conj::yes>(s, st.a, st.step, y, ys, st.count);
  } else {
    tile_stretch<M, R, conj::no, conj::no>(s, st.a, st.step, y, ys, st.count);
  }
}

// The sums of the tile_regs * per_reg elements (i, j), (i, j+1), ... of row i.
template <class M, arith R, class W>
VEK_INLINE void tile_sums(const W& w, i64 i, i64 j, sum_t<M, R> (&out)[tile_regs * per_reg<M>]) {
  constexpr int E = tile_regs * per_reg<M>;
  lane_t<R> s[tile_regs];
  static_for<tile_regs>([&](auto r) VEK_INLINE_LAMBDA {
    if constexpr (R == arith::extra)
      s[r] = {sse::zero<double>(), sse::zero<double>()};
    else
      s[r] = sse::zero<double>();
  });
  const typename M::B* y[E];
  static_for<E>([&](auto e) VEK_INLINE_LAMBDA { y[e] = w.column(j + e); });
  stretch<typename M::A> l = w.lead(i), t = w.trail(i);
  tile_stretch<M, R>(s, l, y, w.depth_step, w.conj_b);
  const typename M::B* y2[E];
  static_for<E>([&](auto e) VEK_INLINE_LAMBDA { y2[e] = y[e] + l.count * w.depth_step; });
  tile_stretch<M, R>(s, t, y2, w.depth_step, w.conj_b);
  static_for<tile_regs>([&](auto r) VEK_INLINE_LAMBDA {
    if constexpr (per_reg<M> == 2)
      mv::lane_parts<R>(s[r], out[2 * r], out[2 * r + 1]);
    else
      mv::lane_parts<R>(s[r], out[r].re, out[r].im);
  });
}

// ---- a whole call ----

template <class M, arith R, class W>
void run(const W& w, body bd, const scalars<typename M::T>& k) {
  using T = typename M::T;
  auto finish = [&](i64 i, i64 j, const sum_t<M, R>& s) VEK_INLINE_LAMBDA {
    T& out = w.at(i, j);
    T old = reads_c(bd) ? out : T{};
    T v = element<M, R, guard::off>(bd, s, old, k);
    if constexpr (R == arith::extra) {
      if (has_nan(v)) {
        sum_t<M, R> sg = forms_sums(bd) ? element_sum<M, R, guard::on>(w, i, j) : sum_t<M, R>{};
        v = element<M, R, guard::on>(bd, sg, old, k);
      }
    }
    out = v;
  };
  if (!forms_sums(bd)) {
    for (i64 i = 0; i < w.rows; ++i)
      for (i64 j = 0; j < w.cols; ++j) finish(i, j, sum_t<M, R>{});
    return;
  }
  for (i64 i = 0; i < w.rows; ++i) {
    i64 j = 0;
    if constexpr (tiles_fit<M, R>) {
      constexpr int E = tile_regs * per_reg<M>;
      for (; j + E <= w.cols; j += E) {
        sum_t<M, R> s[E];
        tile_sums<M, R>(w, i, j, s);
        for (int e = 0; e < E; ++e) finish(i, j + e, s[e]);
      }
    }
    for (; j < w.cols; ++j) finish(i, j, element_sum<M, R, guard::off>(w, i, j));
  }
}

// The body of a call from alpha and beta (zero: both parts equal 0; one: real part 1, imaginary 0).
template <class T>
VEK_INLINE body body_of_scalars(T alpha, T beta) {
  if (is_zero(alpha)) return is_zero(beta) ? body::zero_beta0 : body::zero;
  if (is_one(alpha)) return is_zero(beta) ? body::copy : body::one;
  return is_zero(beta) ? body::general_beta0 : body::general;
}

template <class M, class W>
void run_in(arith r, const W& w, body bd, const scalars<typename M::T>& k) {
  with_arith<typename M::T>(r, [&](auto path) { run<M, path()>(w, bd, k); });
}

// ---- the symm and hemm entry ----

enum class mirror { plain, conjugate };

// The checks, the silent returns and the walk of a symmetric (plain) or Hermitian (conjugate)
// call; see BLAS_symm.cpp for the contract.
template <class T, class A, class B, mirror H>
void symm_entry(bool plain, int prec, int order, int side, int uplo, i64 m, i64 n, scalar_arg<T> alpha_arg,
                const A* a, i64 lda, const B* b, i64 ldb, scalar_arg<T> beta_arg, T* c, i64 ldc) {
  using M = member<T, A, B, first::a_b>;
  arith r;
  if (!mv::body_of<T>(plain, prec, r)) return;
  if (m <= 0 || n <= 0) return;
  bool col = order == order_col, row = order == order_row;
  bool left = side == side_left;
  if (!col && !row) return;
  if (!left && side != side_right) return;
  if (col ? (ldb < m || ldc < m) : (ldb < n || ldc < n)) return;
  if (left ? lda < m : lda < n) return;
  T alpha = scalar_value<T>(alpha_arg), beta = scalar_value<T>(beta_arg);
  if (is_zero(alpha) && is_one(beta)) return;
  body bd = body_of_scalars(alpha, beta);

  bool first_a = (col && uplo == uplo_upper) || (row && uplo == uplo_lower);
  bool first_bc = col == left;
  // hemm: the leading stretch is the mirror of the stored triangle for side 141 with uplo 121 and
  // side 142 with uplo 122; for the other pairs the trailing stretch, diagonal included, is.
  bool lead_mirrored = (left && uplo == uplo_upper) || (!left && uplo == uplo_lower);
  walk<A, B, T> w{};
  w.a = a;
  w.p = first_a ? lda : 1;
  w.q = first_a ? 1 : lda;
  w.symmetric = true;
  w.conj_lead = H == mirror::conjugate && lead_mirrored;
  w.conj_trail = H == mirror::conjugate && !lead_mirrored;
  w.conj_b = false;
  w.b = b;
  w.col_step = first_bc ? ldb : 1;
  w.depth_step = first_bc ? 1 : ldb;
  w.c = c;
  w.c_row = first_bc ? 1 : ldc;
  w.c_col = first_bc ? ldc : 1;
  w.rows = left ? m : n;
  w.cols = left ? n : m;
  w.depth = w.rows;
  run_in<M>(r, w, bd, scalars<T>(alpha, beta));
}

}  // namespace vek::xblas::mm
