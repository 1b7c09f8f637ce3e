// The extended-precision symmetric and Hermitian matrix-vector families, full and packed:
// symv, symv2, hemv, hemv2, spmv, hpmv. y := alpha*A*x + beta*y (symv2, hemv2: x given as a head
// and a tail vector, each with its own sum). One row-sum engine over the storage, the mirror rule,
// the vector parts, the types and the arithmetic; the families differ only in the data of their
// rules record (checks, combination order, the alpha = 1 case) and their member tables, from which
// every C form, twin, routine_name text, declaration and the export list are generated.
//
// Storage. A full triangle is read with the stride pair (lo, hi): (1, lda) for (order, uplo) =
// (102, 121) or (101, 122), (lda, 1) for every other pair; row i takes column j < i at
// i*hi + j*lo, the diagonal at i*(lo + hi), column j > i at i*lo + j*hi. A packed triangle is
// growing (line k holds k+1 elements, the diagonal last) for the same two pairs and shrinking
// (line k holds n-k, the diagonal first) otherwise. Hermitian members conjugate the columns
// j > i when uplo is 122 and the columns j < i otherwise, and read only the real part d of a
// diagonal element.
//
// Order of operations, per output i (outputs in increasing i, each stored once, its y read only
// after its sums are complete, so that a y sharing memory with A or x sees the row order):
//   - each sum starts at +0 in every part and takes the terms j = 0, 1, ..., n-1 one at a time,
//     s := s + term, each term whole before it is added;
//   - a term is the product of the element (conjugated where the mirror says) and x_j; a complex
//     product is (ar*xr - ai*xi, ar*xi + ai*xr) in the single and double paths and the complex
//     exact product with the imaginary part's products ai*xr first (zdd_mul) in the extended path;
//     exact in double, (p, +0), when both factors were single; the member's column gives which
//     factor comes first. A Hermitian diagonal term is d*x_j, and with a real x (d*x_j, +0);
//   - two-part members add the head and tail sums, S = H + T;
//   - p = alpha*S, q = beta*y_i (y_i first in the extended products, beta first in the plain
//     complex products, exact for a single output), combined as q + p (symv, hemv) or p + q;
//     symv, hemv, spmv and hpmv take S itself for p when alpha = 1; a real sum in a complex output
//     is (S, +0) there.
// Cases: alpha = 0 with beta = 0 stores +0 and reads nothing; alpha = 0 stores q without reading A
// or x; beta = 0 stores p (S when alpha = 1 takes S) without reading y.
// Two consecutive rows of real sums run side by side in the two lanes of a register, each lane its
// row's own sequence; where y may share memory with A or x the rows go one at a time.
// An extended-path output that comes out NaN is redone with the guarded double-double sequences,
// which keep the true result where the plain split overflows and let infinities through as the
// double path does.
// Memory: reads only the stored triangle (of the diagonal only the real part in a Hermitian
// member), the n elements of x (of both parts) and, where the case reads it, y; writes only y.
#pragma once

#include <cstdint>
#include <type_traits>

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "xblas/kernel/default/matvec.hpp"
#include "xblas/kernel/default/members.hpp"
#include "xblas/kernel/default/xblas.hpp"
#include "xblas/kernel/default/xblas_api.hpp"

// ---- member tables ----
//
//   M(name, T, A, X, forms, terms)
//
// T is the type of y, alpha and beta; A and X those of the elements of A and x. forms is x_only or
// plain_and_x (members.hpp); terms the first factor of each extended product of an element of A
// and an element of x: a_x (the element of A) or x_a; a_x_rounded_diagonal is a_x with the
// Hermitian diagonal's two products rounded to double and entered with a +0 tail in the extended
// path (the bits of d*x_i beyond the rounded product are not kept).

// The 28 type combinations of symv, symv2 and spmv: M(<t>op[_<ta>_<tx>], T, A, X, forms, terms).
#define VEK_XBLAS_SYMMETRIC_MEMBERS(M, op, cz, zd)                               \
  M(d##op##_d_s, double, double, float, plain_and_x, a_x)                        \
  M(d##op##_s_d, double, float, double, plain_and_x, a_x)                        \
  M(d##op##_s_s, double, float, float, plain_and_x, a_x)                         \
  M(d##op, double, double, double, x_only, a_x)                                  \
  M(s##op, float, float, float, x_only, a_x)                                     \
  M(c##op##_c_s, vek_complex8, vek_complex8, float, plain_and_x, a_x)            \
  M(c##op##_s_c, vek_complex8, float, vek_complex8, plain_and_x, a_x)            \
  M(c##op##_s_s, vek_complex8, float, float, plain_and_x, a_x)                   \
  M(c##op, vek_complex8, vek_complex8, vek_complex8, x_only, a_x)                \
  M(z##op##_c_c, vek_complex16, vek_complex8, vek_complex8, plain_and_x, a_x)    \
  M(z##op##_c_z, vek_complex16, vek_complex8, vek_complex16, plain_and_x, cz)    \
  M(z##op##_d_d, vek_complex16, double, double, plain_and_x, a_x)                \
  M(z##op##_d_z, vek_complex16, double, vek_complex16, plain_and_x, a_x)         \
  M(z##op##_z_c, vek_complex16, vek_complex16, vek_complex8, plain_and_x, a_x)   \
  M(z##op##_z_d, vek_complex16, vek_complex16, double, plain_and_x, zd)          \
  M(z##op, vek_complex16, vek_complex16, vek_complex16, x_only, a_x)

#define VEK_XBLAS_SYMV_MEMBERS(M) VEK_XBLAS_SYMMETRIC_MEMBERS(M, symv, x_a, x_a)
#define VEK_XBLAS_SYMV2_MEMBERS(M) VEK_XBLAS_SYMMETRIC_MEMBERS(M, symv2, x_a, a_x)
#define VEK_XBLAS_SPMV_MEMBERS(M) VEK_XBLAS_SYMMETRIC_MEMBERS(M, spmv, a_x, a_x)

// The 12 type combinations of hemv and hemv2, and the 12 of hpmv.
#define VEK_XBLAS_HERMITIAN_MEMBERS(M, op)                                       \
  M(c##op##_c_s, vek_complex8, vek_complex8, float, plain_and_x, a_x)            \
  M(c##op, vek_complex8, vek_complex8, vek_complex8, x_only, a_x)                \
  M(z##op##_c_c, vek_complex16, vek_complex8, vek_complex8, plain_and_x, a_x)    \
  M(z##op##_c_z, vek_complex16, vek_complex8, vek_complex16, plain_and_x, a_x)   \
  M(z##op##_z_c, vek_complex16, vek_complex16, vek_complex8, plain_and_x, a_x)   \
  M(z##op##_z_d, vek_complex16, vek_complex16, double, plain_and_x, a_x)         \
  M(z##op, vek_complex16, vek_complex16, vek_complex16, x_only, a_x)

#define VEK_XBLAS_HEMV_MEMBERS(M) VEK_XBLAS_HERMITIAN_MEMBERS(M, hemv)
#define VEK_XBLAS_HEMV2_MEMBERS(M) VEK_XBLAS_HERMITIAN_MEMBERS(M, hemv2)
#define VEK_XBLAS_HPMV_MEMBERS(M)                                                \
  M(chpmv_c_s, vek_complex8, vek_complex8, float, plain_and_x, a_x)              \
  M(chpmv, vek_complex8, vek_complex8, vek_complex8, x_only, a_x)                \
  M(zhpmv_c_c, vek_complex16, vek_complex8, vek_complex8, plain_and_x, a_x)      \
  M(zhpmv_c_z, vek_complex16, vek_complex8, vek_complex16, plain_and_x, a_x)     \
  M(zhpmv_z_c, vek_complex16, vek_complex16, vek_complex8, plain_and_x, a_x_rounded_diagonal) \
  M(zhpmv_z_d, vek_complex16, vek_complex16, double, plain_and_x, a_x)           \
  M(zhpmv, vek_complex16, vek_complex16, vek_complex16, x_only, a_x)

// ---- argument lists ----

#define VEK_XBLAS_SYMV_ARGS(T, A, X)                                                                        \
  int order, int uplo, vek::i64 n, vek::xblas::scalar_arg<T> alpha, const A* a, vek::i64 lda, const X* x, \
      vek::i64 incx, vek::xblas::scalar_arg<T> beta, T* y, vek::i64 incy
#define VEK_XBLAS_SYMV_REFS(T, A, X)                                                                        \
  const int* uplo, const vek::i64* n, const T* alpha, const A* a, const vek::i64* lda, const X* x,         \
      const vek::i64* incx, const T* beta, T* y, const vek::i64* incy
#define VEK_XBLAS_SYMV2_ARGS(T, A, X)                                                                       \
  int order, int uplo, vek::i64 n, vek::xblas::scalar_arg<T> alpha, const A* a, vek::i64 lda,             \
      const X* head_x, const X* tail_x, vek::i64 incx, vek::xblas::scalar_arg<T> beta, T* y, vek::i64 incy
#define VEK_XBLAS_SYMV2_REFS(T, A, X)                                                                       \
  const int* uplo, const vek::i64* n, const T* alpha, const A* a, const vek::i64* lda, const X* head_x,    \
      const X* tail_x, const vek::i64* incx, const T* beta, T* y, const vek::i64* incy
#define VEK_XBLAS_SPMV_ARGS(T, A, X)                                                                          \
  int order, int uplo, vek::i64 n, vek::xblas::scalar_arg<T> alpha, const A* ap, const X* x, vek::i64 incx, \
      vek::xblas::scalar_arg<T> beta, T* y, vek::i64 incy
#define VEK_XBLAS_SPMV_REFS(T, A, X)                                                                        \
  const int* uplo, const vek::i64* n, const T* alpha, const A* ap, const X* x, const vek::i64* incx,       \
      const T* beta, T* y, const vek::i64* incy
#define VEK_XBLAS_HEMV_ARGS VEK_XBLAS_SYMV_ARGS
#define VEK_XBLAS_HEMV_REFS VEK_XBLAS_SYMV_REFS
#define VEK_XBLAS_HEMV2_ARGS VEK_XBLAS_SYMV2_ARGS
#define VEK_XBLAS_HEMV2_REFS VEK_XBLAS_SYMV2_REFS
#define VEK_XBLAS_HPMV_ARGS VEK_XBLAS_SPMV_ARGS
#define VEK_XBLAS_HPMV_REFS VEK_XBLAS_SPMV_REFS

#define VEK_XBLAS_DECLARE_SYMMETRIC(FAMILY, name, T, A, X, forms)                                      \
  VEK_API void vek_xblas_qj_BLAS_##name##_x(VEK_XBLAS_##FAMILY##_ARGS(T, A, X), int prec);            \
  VEK_API void vek_xblas_qj_blas_##name##_x(VEK_XBLAS_##FAMILY##_REFS(T, A, X), const int* prec);     \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_##FAMILY##_ARGS(T, A, X));     \
                       VEK_API void vek_xblas_qj_blas_##name(VEK_XBLAS_##FAMILY##_REFS(T, A, X));)
#define VEK_XBLAS_DECLARE_SYMV(name, T, A, X, forms, terms) VEK_XBLAS_DECLARE_SYMMETRIC(SYMV, name, T, A, X, forms)
#define VEK_XBLAS_DECLARE_SYMV2(name, T, A, X, forms, terms) VEK_XBLAS_DECLARE_SYMMETRIC(SYMV2, name, T, A, X, forms)
#define VEK_XBLAS_DECLARE_SPMV(name, T, A, X, forms, terms) VEK_XBLAS_DECLARE_SYMMETRIC(SPMV, name, T, A, X, forms)
#define VEK_XBLAS_DECLARE_HEMV(name, T, A, X, forms, terms) VEK_XBLAS_DECLARE_SYMMETRIC(HEMV, name, T, A, X, forms)
#define VEK_XBLAS_DECLARE_HEMV2(name, T, A, X, forms, terms) VEK_XBLAS_DECLARE_SYMMETRIC(HEMV2, name, T, A, X, forms)
#define VEK_XBLAS_DECLARE_HPMV(name, T, A, X, forms, terms) VEK_XBLAS_DECLARE_SYMMETRIC(HPMV, name, T, A, X, forms)

VEK_XBLAS_SYMV_MEMBERS(VEK_XBLAS_DECLARE_SYMV)
VEK_XBLAS_SYMV2_MEMBERS(VEK_XBLAS_DECLARE_SYMV2)
VEK_XBLAS_SPMV_MEMBERS(VEK_XBLAS_DECLARE_SPMV)
VEK_XBLAS_HEMV_MEMBERS(VEK_XBLAS_DECLARE_HEMV)
VEK_XBLAS_HEMV2_MEMBERS(VEK_XBLAS_DECLARE_HEMV2)
VEK_XBLAS_HPMV_MEMBERS(VEK_XBLAS_DECLARE_HPMV)

namespace vek::xblas::sym {

inline constexpr int order_row = 101, order_col = 102;
inline constexpr int uplo_upper = 121, uplo_lower = 122;

enum class storage { full, packed };
enum class mirror { symmetric, hermitian };
enum class parts { one, two };
enum class terms { a_x, x_a, a_x_rounded_diagonal };
enum class combine_order { beta_first, alpha_first };

// What a family is, as data. A code of 0 is a check the family does not make; the others are the
// positions reported (negated) by the hook.
struct rules {
  storage store;
  mirror mir;
  parts x;
  int prec_code;   // a prec outside 211 to 214: reported (its 32 bits) before every other test, or silent
  int order_code;  // order neither 101 nor 102
  int uplo_code;   // uplo neither 121 nor 122
  int lda_code;    // lda < n, reported with the value n
  int incx_code, incy_code;
  combine_order combine;
  bool unit_alpha;  // alpha = 1 takes the sum itself for alpha*S
};

inline constexpr rules symv_rules{storage::full, mirror::symmetric, parts::one, 0, 0, 0, 3, 8, 11,
                                  combine_order::beta_first, true};
inline constexpr rules symv2_rules{storage::full, mirror::symmetric, parts::two, 0, 0, 0, 6, 9, 12,
                                   combine_order::alpha_first, false};
inline constexpr rules hemv_rules{storage::full, mirror::hermitian, parts::one, 12, 1, 2, 3, 8, 11,
                                  combine_order::beta_first, true};
inline constexpr rules hemv2_rules{storage::full, mirror::hermitian, parts::two, 0, 0, 0, 6, 9, 12,
                                   combine_order::alpha_first, false};
inline constexpr rules spmv_rules{storage::packed, mirror::symmetric, parts::one, 0, 1, 2, 0, 7, 10,
                                  combine_order::alpha_first, true};
inline constexpr rules hpmv_rules{storage::packed, mirror::hermitian, parts::one, 0, 1, 2, 0, 7, 10,
                                  combine_order::alpha_first, true};

template <class T_, class A_, class X_, terms O>
struct member {
  using T = T_;
  using A = A_;
  using X = X_;
  static constexpr terms order = O;
  static constexpr bool rounded_diagonal = O == terms::a_x_rounded_diagonal;
  // Both factors single: every extended term is exact in double.
  static constexpr bool exact_terms = std::is_same_v<real_t<A>, float> && std::is_same_v<real_t<X>, float>;
  // A single output: beta*y is exact in double.
  static constexpr bool exact_beta = std::is_same_v<real_t<T>, float>;
};

// Which combination of the scalars an output receives.
enum class cases { zero, beta_only, alpha_only, sum_only, sum_plus_beta, general };

// ---- the walk over the stored triangle ----

// Row i's columns j < i (left) and j > i (right): the first element's offset and the step to the
// next, which grows by delta after each element (packed lines change length).
struct segment {
  i64 start, step, delta;
};

struct layout {
  storage store;
  bool first_pair;  // (102, 121) or (101, 122): stride pair (1, lda), growing packing
  i64 lda, n;
  bool conj_left, conj_right;  // Hermitian: the side read conjugated

  VEK_INLINE segment left(i64 i) const {
    if (store == storage::full) return first_pair ? segment{i * lda, 1, 0} : segment{i, lda, 0};
    return first_pair ? segment{i * (i + 1) / 2, 1, 0} : segment{i, n - 1, -1};
  }
  VEK_INLINE i64 diagonal(i64 i) const {
    if (store == storage::full) return i * (lda + 1);
    return first_pair ? i * (i + 1) / 2 + i : i * n - i * (i - 1) / 2;
  }
  VEK_INLINE segment right(i64 i) const {
    if (store == storage::full) return first_pair ? segment{i + (i + 1) * lda, lda, 0} : segment{i * lda + i + 1, 1, 0};
    return first_pair ? segment{(i + 1) * (i + 2) / 2 + i, i + 2, 1} : segment{i * n - i * (i - 1) / 2 + 1, 1, 0};
  }
  // The offset of the element row i reads at column j, on either side of the diagonal: the
  // stored element (min, max) or (max, min) of the line the pair's storage gives it.
  VEK_INLINE i64 at(i64 i, i64 j) const {
    i64 lo = i < j ? i : j, hi = i < j ? j : i;
    if (store == storage::full) return first_pair ? hi * lda + lo : lo * lda + hi;
    return first_pair ? hi * (hi + 1) / 2 + lo : lo * n - lo * (lo - 1) / 2 + (hi - lo);
  }
  // Whether, on the left side (columns j < i) or the right one, consecutive rows find their
  // element of one column next to each other in memory; the other side then holds each row's
  // elements of consecutive columns next to each other.
  VEK_INLINE bool rows_adjacent(bool left_side) const { return left_side != first_pair; }
  // Row i's walk along the columns j0, j0+1, ... of a side whose rows are adjacent: the first
  // offset, the step to the next column and its growth (packed lines change length).
  VEK_INLINE segment across(i64 i, i64 j0) const {
    i64 o = at(i, j0);
    return {o, at(i, j0 + 1) - o, store == storage::full ? 0 : (first_pair ? 1 : -1)};
  }
};

// ---- arithmetic of one output ----

// a*b of an element of A and an element of x, both in the path's form, in the path's arithmetic.
template <class M, arith R, guard G, class P, class Q>
VEK_INLINE auto product(P a, Q b) {
  if constexpr (R != arith::extra) {
    return plain_mul(a, b);
  } else if constexpr (is_complex_v<P> && is_complex_v<Q> && !M::exact_terms) {
    return dd::complex_two_product_cross<G>(a, b);
  } else {
    return extra_mul<G, M::exact_terms>(a, b);
  }
}
template <class M, arith R, guard G, class P, class Q>
VEK_INLINE auto ordered_product(P a, Q x) {
  if constexpr (R == arith::extra && M::order == terms::x_a)
    return product<M, R, G>(x, a);
  else
    return product<M, R, G>(a, x);
}

template <class M, arith R, guard G>
VEK_INLINE auto term(typename M::A a, typename M::X x, bool conjugate) {
  auto av = work<R>(a);
  if constexpr (is_complex_v<typename M::A>) {
    if (conjugate) av.im = -av.im;
  }
  return ordered_product<M, R, G>(av, work<R>(x));
}

template <class M, arith R>
using sum_t = decltype(term<M, R, guard::off>(typename M::A{}, typename M::X{}, false));

// A Hermitian diagonal term: d*x_j with d the real part of the stored element; with a real x
// the imaginary part is +0.
template <class M, arith R, guard G>
VEK_INLINE sum_t<M, R> diagonal_term(typename M::A a, typename M::X x) {
  auto d = work<R>(a).re;
  auto xv = work<R>(x);
  if constexpr (R == arith::extra && M::rounded_diagonal) {
    static_assert(is_complex_v<typename M::X>);
    return cdd{{xv.re * d, 0.0}, {xv.im * d, 0.0}};
  } else if constexpr (is_complex_v<typename M::X>) {
    return ordered_product<M, R, G>(d, xv);
  } else if constexpr (R == arith::extra) {
    return cdd{ordered_product<M, R, G>(d, xv), dd::dd{0.0, 0.0}};
  } else {
    using S = sum_t<M, R>;
    return S{d * xv, 0};
  }
}

// The sum, the product by alpha and the pairwise sums are the matrix-vector engine's
// (matvec.hpp): accumulate(s, t) = s + t, alpha_times (S first in every extended product),
// combine(p, q) = p + q.
using mv::accumulate;
using mv::alpha_times;

// A real sum as a complex value with a +0 imaginary part.
template <arith R, class S>
VEK_INLINE auto as_complex(S s) {
  if constexpr (std::is_same_v<S, dd::dd>)
    return cdd{s, dd::dd{0.0, 0.0}};
  else if constexpr (std::is_same_v<S, double>)
    return vek_complex16{s, 0.0};
  else if constexpr (std::is_same_v<S, float>)
    return vek_complex8{s, 0.0f};
  else
    return s;
}

// q = beta*y: beta first in the plain complex product, y first in the extended ones, whose
// complex form adds yi*br before yr*bi (matvec.hpp's adds them the other way round).
template <class M, arith R, guard G>
VEK_INLINE auto beta_times(typename M::T y, typename M::T beta) {
  auto be = work<R>(beta), yv = work<R>(y);
  if constexpr (R != arith::extra) {
    if constexpr (is_complex_v<typename M::T>)
      return vek::mul(be, yv);
    else
      return yv * be;
  } else if constexpr (is_complex_v<typename M::T> && !M::exact_beta) {
    return dd::complex_two_product_cross<G>(yv, be);
  } else {
    return extra_mul<G, M::exact_beta>(yv, be);
  }
}

template <const rules& F, arith R, guard G, class P>
VEK_INLINE P combine(P p, P q) {
  if constexpr (F.combine == combine_order::beta_first)
    return mv::combine<R, G>(q, p);
  else
    return mv::combine<R, G>(p, q);
}

// The value stored for output i from its finished sum s and the old y (read only where the case
// needs it).
template <const rules& F, class M, arith R, guard G, class S>
VEK_INLINE typename M::T output(cases c, S s, typename M::T y, typename M::T alpha, typename M::T beta) {
  using T = typename M::T;
  switch (c) {
    case cases::zero: return T{};
    case cases::beta_only: return store_as<T>(beta_times<M, R, G>(y, beta));
    case cases::alpha_only: return store_as<T>(alpha_times<M, R, G>(s, alpha));
    case cases::sum_only:
      if constexpr (is_complex_v<T>)
        return store_as<T>(as_complex<R>(s));
      else
        return store_as<T>(s);
    case cases::sum_plus_beta: {
      auto q = beta_times<M, R, G>(y, beta);
      if constexpr (is_complex_v<T>)
        return store_as<T>(combine<F, R, G>(as_complex<R>(s), q));
      else
        return store_as<T>(combine<F, R, G>(s, q));
    }
    default: {
      auto p = alpha_times<M, R, G>(s, alpha);
      auto q = beta_times<M, R, G>(y, beta);
      return store_as<T>(combine<F, R, G>(p, q));
    }
  }
}

// The sums of row i: one per vector part (xt null for one part), each over j = 0 .. n-1.
template <const rules& F, class M, arith R, guard G>
VEK_INLINE sum_t<M, R> row_sum(const layout& w, const typename M::A* a, strided<const typename M::X> xh,
                               strided<const typename M::X> xt, i64 i, i64 n) {
  using S = sum_t<M, R>;
  S h{}, t{};
  auto take = [&](typename M::A e, i64 j, bool conjugate) VEK_INLINE_LAMBDA {
    h = accumulate<R, G>(h, term<M, R, G>(e, xh[j], conjugate));
    if constexpr (F.x == parts::two) t = accumulate<R, G>(t, term<M, R, G>(e, xt[j], conjugate));
  };
  constexpr bool herm = F.mir == mirror::hermitian;
  segment l = w.left(i);
  i64 off = l.start, step = l.step;
  // Up to j = i exactly (a row index is never negative): with j < i GCC 12 at -O3 warns that a
  // late iteration of this loop would overflow j.
  for (i64 j = 0; j != i; ++j) {
    take(a[off], j, herm && w.conj_left);
    off += step;
    step += l.delta;
  }
  if constexpr (herm) {
    typename M::A d = a[w.diagonal(i)];
    h = accumulate<R, G>(h, diagonal_term<M, R, G>(d, xh[i]));
    if constexpr (F.x == parts::two) t = accumulate<R, G>(t, diagonal_term<M, R, G>(d, xt[i]));
  } else {
    take(a[w.diagonal(i)], i, false);
  }
  segment r = w.right(i);
  off = r.start, step = r.step;
  for (i64 j = i + 1; j < n; ++j) {
    take(a[off], j, herm && w.conj_right);
    off += step;
    step += r.delta;
  }
  if constexpr (F.x == parts::two)
    return mv::combine<R, G>(h, t);
  else
    return h;
}

// Real sums of one vector part in double or double-double run two consecutive rows in the two
// lanes of one register: each lane takes exactly its row's scalar sequence (the same terms in the
// same order, the double-double operations being the same templates over a register of two
// doubles), so the pairing changes no result.
template <const rules& F, class M, arith R>
inline constexpr bool pair_lanes =
    R != arith::single && F.x == parts::one && !is_complex_v<typename M::A> && !is_complex_v<typename M::X>;

template <class M, arith R>
VEK_INLINE mv::lane_sum_t<R> lane_term(sse::d2 a, sse::d2 x) {
  if constexpr (R != arith::extra)
    return sse::mul(a, x);
  else if constexpr (M::exact_terms)
    return dd::exact_single_product(a, x);
  else if constexpr (M::order == terms::x_a)
    return dd::two_product(x, a);
  else
    return dd::two_product(a, x);
}

// The sums of rows i and i+1 side by side: both rows' columns j < i, then j = i (row i's diagonal,
// row i+1's last column before its diagonal), j = i+1 (row i's first column after its diagonal,
// row i+1's diagonal), then both rows' columns j > i+1.
template <class M, arith R>
VEK_INLINE void pair_row_sums(const layout& w, const typename M::A* a, strided<const typename M::X> x, i64 i, i64 n,
                              sum_t<M, R>& s0, sum_t<M, R>& s1) {
  using sse::d2;
  mv::lane_sum_t<R> acc = mv::lane_zero<R>();
  auto take = [&](i64 o0, i64 o1, i64 j) VEK_INLINE_LAMBDA {
    d2 av = sse::set_lanes(widen(a[o0]), widen(a[o1]));
    mv::lane_accumulate<R>(acc, lane_term<M, R>(av, sse::splat(widen(x[j]))));
  };
  segment l0 = w.left(i), l1 = w.left(i + 1);
  i64 o0 = l0.start, st0 = l0.step, o1 = l1.start, st1 = l1.step;
  for (i64 j = 0; j < i; ++j) {
    take(o0, o1, j);
    o0 += st0, st0 += l0.delta;
    o1 += st1, st1 += l1.delta;
  }
  segment r0 = w.right(i), r1 = w.right(i + 1);
  take(w.diagonal(i), o1, i);
  take(r0.start, w.diagonal(i + 1), i + 1);
  o0 = r0.start + r0.step, st0 = r0.step + r0.delta;
  o1 = r1.start, st1 = r1.step;
  for (i64 j = i + 2; j < n; ++j) {
    take(o0, o1, j);
    o0 += st0, st0 += r0.delta;
    o1 += st1, st1 += r1.delta;
  }
  mv::lane_parts<R>(acc, s0, s1);
}

// ---- blocks of rows in the lanes of registers ----
//
// A block of consecutive rows i0 .. i0+B-1 runs side by side, each row its own chain (one per
// vector part) in its own lanes: two rows of real sums per register (lane k row 2q+k), or one row
// of complex sums per register with its real and imaginary parts in the two lanes. Every row
// still takes its terms in increasing j: first the columns j < i0 (every row's left side), then
// the B columns of the block (each element left of, on or right of its row's diagonal, formed by
// the one-row term functions), then the columns j >= i0+B (every row's right side). On a side
// whose rows are adjacent the block reads, per column, B consecutive elements; on the other side
// each row reads its own consecutive elements. So both sides are read along memory. Two-part
// members keep a head and a tail chain per row and add them at the end, as row_sum does.
template <class M, arith R>
inline constexpr bool real_row_lanes =
    R != arith::single && !is_complex_v<typename M::A> && !is_complex_v<typename M::X>;
template <class M, arith R>
inline constexpr bool complex_row_lanes =
    R != arith::single && !real_row_lanes<M, R> && (is_complex_v<sum_t<M, R>> || std::is_same_v<sum_t<M, R>, cdd>);
template <class M, arith R>
inline constexpr bool block_lanes = real_row_lanes<M, R> || complex_row_lanes<M, R>;

// Rows per block: a cache line of the row-adjacent side in the double path (8 real or 4 complex
// doubles), fewer in the extended path and with two parts, whose chains keep more registers busy.
template <const rules& F, class M, arith R>
inline constexpr int block_rows = (real_row_lanes<M, R> ? 8 : 4) / (R == arith::extra ? 2 : 1) /
                                  (F.x == parts::two ? 2 : 1);
template <const rules& F, class M, arith R>
inline constexpr int block_registers = real_row_lanes<M, R> ? block_rows<F, M, R> / 2 : block_rows<F, M, R>;
template <const rules& F>
inline constexpr int part_count = F.x == parts::two ? 2 : 1;

template <const rules& F, class M, arith R>
using block_acc = mv::lane_sum_t<R>[part_count<F>][block_registers<F, M, R>];
template <class X>
using vector_parts = strided<const X>[2];

// A complex term in the lanes of one register, a the element of A (already conjugated where the
// mirror says) and x the element of x, each a complex pair or a real value spread over both
// lanes: lane 0 the real part and lane 1 the imaginary part of the one-row term.
//   double: (ar*xr - ai*xi, ar*xi + ai*xr), A first, or the two products of a real factor;
//   extended: the exact products in the member's factor order f*g; two complex doubles give
//     re = (fr*gr) (+) -(fi*gi), im = (fi*gr) (+) (fr*gi) (the imaginary part's products fi*gr
//     first), two single complex values the exact sums (fr*gr, -(fi*gi)) and (fr*gi, fi*gr).
template <class M, arith R>
VEK_INLINE mv::lane_sum_t<R> complex_lane_term(sse::d2 a, sse::d2 x) {
  using sse::d2;
  constexpr bool both = is_complex_v<typename M::A> && is_complex_v<typename M::X>;
  if constexpr (R != arith::extra) {
    if constexpr (both)
      return sse::addsub(sse::mul(sse::dup_re(a), x), sse::mul(sse::dup_im(a), sse::swap_parts(x)));
    else
      return sse::mul(a, x);
  } else {
    constexpr bool x_first = M::order == terms::x_a;
    d2 f = x_first ? x : a, g = x_first ? a : x;
    if constexpr (both && M::exact_terms) {
      return dd::exact_sum(sse::mul(sse::dup_re(f), g), mv::negate_re(sse::mul(sse::dup_im(f), sse::swap_parts(g))));
    } else if constexpr (both) {
      dd::basic_dd<d2> p = dd::two_product(f, sse::dup_re(g));
      dd::basic_dd<d2> q = dd::two_product(sse::swap_parts(f), sse::dup_im(g));
      return dd::add(p, dd::basic_dd<d2>{mv::negate_re(q.head), mv::negate_re(q.tail)});
    } else if constexpr (M::exact_terms) {
      return dd::exact_single_product(f, g);
    } else {
      return dd::two_product(f, g);
    }
  }
}

// One-row terms (two rows' real terms, or one row's complex term) in the lanes of a register.
template <arith R>
VEK_INLINE mv::lane_sum_t<R> in_lanes(double lane0, double lane1) {
  return sse::set_lanes(lane0, lane1);
}
template <arith R>
VEK_INLINE mv::lane_sum_t<R> in_lanes(dd::dd lane0, dd::dd lane1) {
  return {sse::set_lanes(lane0.head, lane1.head), sse::set_lanes(lane0.tail, lane1.tail)};
}

// The one-row term of row i at column j with x_j = xj, as row_sum forms it.
template <const rules& F, class M, arith R>
VEK_INLINE sum_t<M, R> element_term(const layout& w, const typename M::A* a, typename M::X xj, i64 i, i64 j) {
  constexpr bool herm = F.mir == mirror::hermitian;
  if (j == i) {
    if constexpr (herm)
      return diagonal_term<M, R, guard::off>(a[w.diagonal(i)], xj);
    else
      return term<M, R, guard::off>(a[w.diagonal(i)], xj, false);
  }
  return term<M, R, guard::off>(a[w.at(i, j)], xj, herm && (j < i ? w.conj_left : w.conj_right));
}

// The terms of the columns j0 .. j1-1 of one side for G consecutive blocks of rows from i0 on
// (acc[b] the sums of block b). A side whose rows are adjacent is read column by column over all
// G*B rows, G*B consecutive elements per column; on the other side each block in turn reads its
// rows' own runs of elements.
template <const rules& F, class M, arith R, bool Conj, int G>
VEK_INLINE void block_side(const layout& w, const typename M::A* a, const vector_parts<typename M::X>& x, i64 i0,
                           i64 j0, i64 j1, bool left_side, block_acc<F, M, R>* acc) {
  using sse::d2;
  using A = typename M::A;
  constexpr int B = block_rows<F, M, R>, K = block_registers<F, M, R>, P = part_count<F>;
  constexpr bool real = real_row_lanes<M, R>;
  auto element = [](A e) VEK_INLINE_LAMBDA {
    d2 v = mv::as_pair(e);
    if constexpr (Conj) v = sse::conj(v);
    return v;
  };
  // Register q's terms of one column: its elements av, the column's element of every part of x.
  auto take = [&](block_acc<F, M, R>& sums, auto q, d2 av, const d2 (&xv)[P]) VEK_INLINE_LAMBDA {
    static_for<P>([&](auto h) VEK_INLINE_LAMBDA {
      if constexpr (real)
        mv::lane_accumulate<R>(sums[h][q], lane_term<M, R>(av, xv[h]));
      else
        mv::lane_accumulate<R>(sums[h][q], complex_lane_term<M, R>(av, xv[h]));
    });
  };
  auto x_at = [&](i64 j, d2 (&xv)[P]) VEK_INLINE_LAMBDA {
    static_for<P>([&](auto h) VEK_INLINE_LAMBDA { xv[h] = mv::as_pair(x[h][j]); });
  };
  if (j0 >= j1) return;
  if (w.rows_adjacent(left_side)) {
    segment c = w.across(i0, j0);
    i64 off = c.start, step = c.step;
    for (i64 j = j0; j < j1; ++j) {
      d2 xv[P];
      x_at(j, xv);
      for (int b = 0; b < G; ++b) {
        const A* p = a + off + b * B;
        static_for<K>([&](auto q) VEK_INLINE_LAMBDA {
          if constexpr (real)
            take(acc[b], q, mv::pair_at(p + 2 * q), xv);
          else
            take(acc[b], q, element(p[q]), xv);
        });
      }
      off += step;
      step += c.delta;
    }
    return;
  }
  for (int b = 0; b < G; ++b) {
    block_acc<F, M, R> sums;
    static_for<P>([&](auto h) VEK_INLINE_LAMBDA {
      static_for<K>([&](auto q) VEK_INLINE_LAMBDA { sums[h][q] = acc[b][h][q]; });
    });
    const A* p[B];
    static_for<B>([&](auto r) VEK_INLINE_LAMBDA { p[r] = a + w.at(i0 + b * B + r, j0); });
    i64 t = 0;
    if constexpr (real) {
      // Two columns at a time: each row's two consecutive elements in one load, the register's
      // two rows turned into one pair per column (column t first in each lane).
      for (; t + 2 <= j1 - j0; t += 2) {
        d2 x0[P], x1[P];
        x_at(j0 + t, x0);
        x_at(j0 + t + 1, x1);
        static_for<K>([&](auto q) VEK_INLINE_LAMBDA {
          d2 u0 = mv::pair_at(p[2 * q] + t), u1 = mv::pair_at(p[2 * q + 1] + t);
          take(sums, q, sse::unpacklo(u0, u1), x0);
          take(sums, q, sse::unpackhi(u0, u1), x1);
        });
      }
    }
    for (; t < j1 - j0; ++t) {
      d2 xv[P];
      x_at(j0 + t, xv);
      static_for<K>([&](auto q) VEK_INLINE_LAMBDA {
        if constexpr (real)
          take(sums, q, sse::set_lanes(widen(p[2 * q][t]), widen(p[2 * q + 1][t])), xv);
        else
          take(sums, q, element(p[q][t]), xv);
      });
    }
    static_for<P>([&](auto h) VEK_INLINE_LAMBDA {
      static_for<K>([&](auto q) VEK_INLINE_LAMBDA { acc[b][h][q] = sums[h][q]; });
    });
  }
}

template <const rules& F, class M, arith R, int G>
VEK_INLINE void block_side_conj(const layout& w, const typename M::A* a, const vector_parts<typename M::X>& x,
                                i64 i0, i64 j0, i64 j1, bool left_side, block_acc<F, M, R>* acc) {
  constexpr bool may_conj = F.mir == mirror::hermitian && is_complex_v<typename M::A>;
  if constexpr (may_conj) {
    if (left_side ? w.conj_left : w.conj_right)
      return block_side<F, M, R, true, G>(w, a, x, i0, j0, j1, left_side, acc);
  }
  block_side<F, M, R, false, G>(w, a, x, i0, j0, j1, left_side, acc);
}

// Blocks per group in the double path: the rows of a group take one run of 1 KB per column on a
// side whose rows are adjacent, which the prefetcher follows; the extended path, bound by its
// arithmetic, keeps single blocks.
template <arith R>
inline constexpr int group_blocks = R == arith::extra ? 1 : 16;

// The sums of the G*B rows i0 .. i0+G*B-1: every block's columns j < i0, then block by block its
// columns within the group (left of it, its own B columns, right of it), then every block's
// columns j >= i0+G*B; each row takes its columns in increasing j.
template <const rules& F, class M, arith R, int G>
void group_row_sums(const layout& w, const typename M::A* a, const vector_parts<typename M::X>& x, i64 i0, i64 n,
                    sum_t<M, R>* s) {
  constexpr int B = block_rows<F, M, R>, K = block_registers<F, M, R>, P = part_count<F>;
  constexpr bool real = real_row_lanes<M, R>;
  block_acc<F, M, R> acc[G];
  for (int b = 0; b < G; ++b)
    static_for<P>([&](auto h) VEK_INLINE_LAMBDA {
      static_for<K>([&](auto q) VEK_INLINE_LAMBDA { acc[b][h][q] = mv::lane_zero<R>(); });
    });
  const i64 end = i0 + G * B;
  block_side_conj<F, M, R, G>(w, a, x, i0, 0, i0, true, acc);
  for (int b = 0; b < G; ++b) {
    const i64 r0 = i0 + b * B;
    block_side_conj<F, M, R, 1>(w, a, x, r0, i0, r0, true, &acc[b]);
    for (i64 j = r0; j < r0 + B; ++j)
      static_for<P>([&](auto h) VEK_INLINE_LAMBDA {
        typename M::X xj = x[h][j];
        static_for<K>([&](auto q) VEK_INLINE_LAMBDA {
          if constexpr (real) {
            mv::lane_accumulate<R>(acc[b][h][q], in_lanes<R>(element_term<F, M, R>(w, a, xj, r0 + 2 * q, j),
                                                             element_term<F, M, R>(w, a, xj, r0 + 2 * q + 1, j)));
          } else {
            sum_t<M, R> e = element_term<F, M, R>(w, a, xj, r0 + q, j);
            mv::lane_accumulate<R>(acc[b][h][q], in_lanes<R>(e.re, e.im));
          }
        });
      });
    block_side_conj<F, M, R, 1>(w, a, x, r0, r0 + B, end, false, &acc[b]);
  }
  block_side_conj<F, M, R, G>(w, a, x, i0, end, n, false, acc);
  for (int b = 0; b < G; ++b) {
    sum_t<M, R> part[P][B];
    static_for<P>([&](auto h) VEK_INLINE_LAMBDA {
      static_for<K>([&](auto q) VEK_INLINE_LAMBDA {
        if constexpr (real)
          mv::lane_parts<R>(acc[b][h][q], part[h][2 * q], part[h][2 * q + 1]);
        else
          mv::lane_parts<R>(acc[b][h][q], part[h][q].re, part[h][q].im);
      });
    });
    static_for<B>([&](auto r) VEK_INLINE_LAMBDA {
      if constexpr (P == 2)
        s[b * B + r] = mv::combine<R, guard::off>(part[0][r], part[1][r]);
      else
        s[b * B + r] = part[0][r];
    });
  }
}

// True when the bytes of y may meet those of A or x: the rows then go one at a time, each y_i
// written before row i+1 is read.
VEK_INLINE bool overlaps(const void* y, i64 y_bytes, const void* p, i64 p_bytes) {
  auto a = reinterpret_cast<std::uintptr_t>(y), b = reinterpret_cast<std::uintptr_t>(p);
  return a < b + static_cast<std::uintptr_t>(p_bytes) && b < a + static_cast<std::uintptr_t>(y_bytes);
}

// A whole call after its checks, in arithmetic R.
template <const rules& F, class M, arith R>
void run(const layout& w, const typename M::A* a, strided<const typename M::X> xh, strided<const typename M::X> xt,
         i64 n, strided<typename M::T> y, cases c, typename M::T alpha, typename M::T beta, bool apart) {
  using T = typename M::T;
  bool reads_y = c == cases::beta_only || c == cases::sum_plus_beta || c == cases::general;
  bool reads_a = c != cases::zero && c != cases::beta_only;
  auto finish = [&](i64 i, sum_t<M, R> s) VEK_INLINE_LAMBDA {
    T old = reads_y ? y[i] : T{};
    T v = output<F, M, R, guard::off>(c, s, old, alpha, beta);
    if constexpr (R == arith::extra) {
      if (has_nan(v)) {
        sum_t<M, R> g{};
        if (reads_a) g = row_sum<F, M, R, guard::on>(w, a, xh, xt, i, n);
        v = output<F, M, R, guard::on>(c, g, old, alpha, beta);
      }
    }
    y[i] = v;
  };
  i64 i = 0;
  if constexpr (block_lanes<M, R>) {
    constexpr int B = block_rows<F, M, R>, G = group_blocks<R>;
    const vector_parts<typename M::X> x{xh, xt};
    if (reads_a && apart) {
      if constexpr (G > 1)
        for (; i + G * B <= n; i += G * B) {
          sum_t<M, R> s[G * B];
          group_row_sums<F, M, R, G>(w, a, x, i, n, s);
          for (int r = 0; r < G * B; ++r) finish(i + r, s[r]);
        }
      for (; i + B <= n; i += B) {
        sum_t<M, R> s[B];
        group_row_sums<F, M, R, 1>(w, a, x, i, n, s);
        for (int r = 0; r < B; ++r) finish(i + r, s[r]);
      }
    }
  }
  if constexpr (pair_lanes<F, M, R>) {
    if (reads_a && apart)
      for (; i + 1 < n; i += 2) {
        sum_t<M, R> s0, s1;
        pair_row_sums<M, R>(w, a, xh, i, n, s0, s1);
        finish(i, s0);
        finish(i + 1, s1);
      }
  }
  for (; i < n; ++i) finish(i, reads_a ? row_sum<F, M, R, guard::off>(w, a, xh, xt, i, n) : sum_t<M, R>{});
}

VEK_INLINE i64 enum_value(int v) { return static_cast<i64>(static_cast<std::uint32_t>(v)); }

// The entry of every member: the prec dispatch, the quick returns and checks in the family's
// order, the case, then the rows.
template <const rules& F, class M>
void entry(const char* name, bool plain, int prec, int order, int uplo, i64 n,
           scalar_arg<typename M::T> alpha_arg, const typename M::A* a, i64 lda, const typename M::X* head_x,
           const typename M::X* tail_x, i64 incx, scalar_arg<typename M::T> beta_arg, typename M::T* y, i64 incy) {
  using T = typename M::T;
  arith r = plain_arith<T>;
  if (!plain && !arith_of<T>(prec, r)) {
    if (F.prec_code != 0) report(name, F.prec_code, enum_value(prec));
    return;
  }
  if (n < 1) return;
  T alpha = scalar_value<T>(alpha_arg), beta = scalar_value<T>(beta_arg);
  if (is_zero(alpha) && is_one(beta)) return;
  if (F.order_code != 0 && order != order_row && order != order_col)
    return report(name, F.order_code, enum_value(order));
  if (F.uplo_code != 0 && uplo != uplo_upper && uplo != uplo_lower) return report(name, F.uplo_code, enum_value(uplo));
  if (F.lda_code != 0 && lda < n) return report(name, F.lda_code, n);
  if (incx == 0) return report(name, F.incx_code, incx);
  if (incy == 0) return report(name, F.incy_code, incy);

  bool first_pair = (order == order_col && uplo == uplo_upper) || (order == order_row && uplo == uplo_lower);
  bool conj_right = uplo == uplo_lower;
  layout w{F.store, first_pair, lda, n, !conj_right, conj_right};
  bool unit = F.unit_alpha && is_one(alpha);
  cases c = is_zero(alpha)  ? (is_zero(beta) ? cases::zero : cases::beta_only)
            : is_zero(beta) ? (unit ? cases::sum_only : cases::alpha_only)
                            : (unit ? cases::sum_plus_beta : cases::general);
  strided<const typename M::X> xh(head_x, n, incx), xt(tail_x ? tail_x : head_x, n, incx);
  strided<T> ys(y, n, incy);
  // The span of each array a call touches, for the overlap test of the paired rows.
  auto span = [](i64 count, i64 inc, i64 bytes) { return ((count - 1) * (inc < 0 ? -inc : inc) + 1) * bytes; };
  i64 a_bytes = (F.store == storage::packed ? n * (n + 1) / 2 : (n - 1) * lda + n) * i64(sizeof(typename M::A));
  i64 y_bytes = span(n, incy, sizeof(T)), x_bytes = span(n, incx, sizeof(typename M::X));
  // Either increment's walk covers the span above the given address.
  bool apart = !overlaps(y, y_bytes, a, a_bytes) && !overlaps(y, y_bytes, head_x, x_bytes);
  with_arith<T>(r, [&](auto path) { run<F, M, path()>(w, a, xh, xt, n, ys, c, alpha, beta, apart); });
}

}  // namespace vek::xblas::sym

// ---- the C forms and twins of one family ----
//
// FAMILY's pass list hands the arrays on to the entry: A, lda, the head and tail of x (null for
// one part); HOOK keeps the _x in the routine name of an _x form (keep) or drops it (drop).
#define VEK_XBLAS_SYMV_PASS a, lda, x, nullptr
#define VEK_XBLAS_SYMV2_PASS a, lda, head_x, tail_x
#define VEK_XBLAS_SPMV_PASS ap, 0, x, nullptr
#define VEK_XBLAS_HEMV_PASS VEK_XBLAS_SYMV_PASS
#define VEK_XBLAS_HEMV2_PASS VEK_XBLAS_SYMV2_PASS
#define VEK_XBLAS_HPMV_PASS VEK_XBLAS_SPMV_PASS
#define VEK_XBLAS_SYMV_TWIN_PASS a, *lda, x
#define VEK_XBLAS_SYMV2_TWIN_PASS a, *lda, head_x, tail_x
#define VEK_XBLAS_SPMV_TWIN_PASS ap, x
#define VEK_XBLAS_HEMV_TWIN_PASS VEK_XBLAS_SYMV_TWIN_PASS
#define VEK_XBLAS_HEMV2_TWIN_PASS VEK_XBLAS_SYMV2_TWIN_PASS
#define VEK_XBLAS_HPMV_TWIN_PASS VEK_XBLAS_SPMV_TWIN_PASS
#define VEK_XBLAS_HOOK_keep(name) "BLAS_" #name "_x"
#define VEK_XBLAS_HOOK_drop(name) "BLAS_" #name

#define VEK_XBLAS_DEFINE_SYMMETRIC(FAMILY, rules, HOOK, name, T, A, X, forms, O)                               \
  VEK_API void vek_xblas_qj_BLAS_##name##_x(VEK_XBLAS_##FAMILY##_ARGS(T, A, X), int prec) {                    \
    vek::xblas::sym::entry<vek::xblas::sym::rules, vek::xblas::sym::member<T, A, X, vek::xblas::sym::terms::O>>( \
        VEK_XBLAS_HOOK_##HOOK(name), false, prec, order, uplo, n, alpha, VEK_XBLAS_##FAMILY##_PASS, incx, beta, y, \
        incy);                                                                                                  \
  }                                                                                                             \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_##FAMILY##_ARGS(T, A, X)) {             \
    vek::xblas::sym::entry<vek::xblas::sym::rules, vek::xblas::sym::member<T, A, X, vek::xblas::sym::terms::O>>( \
        "BLAS_" #name, true, 0, order, uplo, n, alpha, VEK_XBLAS_##FAMILY##_PASS, incx, beta, y, incy);          \
  })

// A twin reads uplo, the sizes, the increments, prec and real scalars from their addresses, hands
// complex scalars and the arrays on unchanged, and calls the C form by its exported name with
// column-major order; it checks nothing itself.
#define VEK_XBLAS_TWIN_SYMMETRIC(FAMILY, name, T, A, X, forms)                                                 \
  VEK_API void vek_xblas_qj_blas_##name##_x(VEK_XBLAS_##FAMILY##_REFS(T, A, X), const int* prec) {             \
    vek_xblas_qj_BLAS_##name##_x(vek::xblas::sym::order_col, *uplo, *n, vek::xblas::scalar_from_ref(alpha),    \
                                 VEK_XBLAS_##FAMILY##_TWIN_PASS, *incx, vek::xblas::scalar_from_ref(beta), y,  \
                                 *incy, *prec);                                                                 \
  }                                                                                                             \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_blas_##name(VEK_XBLAS_##FAMILY##_REFS(T, A, X)) {             \
    vek_xblas_qj_BLAS_##name(vek::xblas::sym::order_col, *uplo, *n, vek::xblas::scalar_from_ref(alpha),        \
                             VEK_XBLAS_##FAMILY##_TWIN_PASS, *incx, vek::xblas::scalar_from_ref(beta), y, *incy); \
  })
