// Real reductions: dot products (single, double, and the two single-vector forms accumulated in
// double), sums of absolute values and Euclidean norms.
//
// Every reduction fixes its rounding: how many partial sums it keeps, which position joins which
// sum, and how the sums are combined at the end. Position p is the place of a term in the order in
// which the path visits it. A contiguous path walks both vectors upward from the given addresses
// (so increments of -1 count positions from the lowest address); a strided path visits element
// order, starting a negative increment at the highest address. Vector lanes are the partial sums
// themselves, so a vector loop adds exactly what the scalar rule adds, in the same order.
#include "blas/kernel/qj/level1/level1.h"
#include "blas/kernel/qj/level1/r9d/real_reduce_lanes.hpp"
#include "blas/kernel/qj/level1/r9d/real_reduce_nrm2.hpp"
#include "common/vek_types.hpp"

namespace vek::real_reduce {
namespace {

inline i64 min64(i64 a, i64 b) { return a < b ? a : b; }

inline double sqrt_d(double v) { return sse::low(sse::sqrt_low(sse::zero<double>(), sse::set_low(v))); }

// ---- strided ladder ----
// Terms at positions p = 0 .. n-1: blocks of four while four remain, the term at offset j of a
// block joining S(j mod Sums); then at most one block of two (offsets 0 and 1) and one last
// single term, which joins S0. With four sums this puts the last term of n = 4k + 3 into S0, not
// S2; with one sum it is a running sum.
template <int Sums, class A, class Term>
inline void strided_ladder(i64 n, A (&s)[Sums], const Term& term) {
  static_assert(4 % Sums == 0, "a block of four spreads evenly over the sums");
  i64 p = 0;
  for (; n - p >= 4; p += 4) {
    s[0] += term(p);
    s[1 % Sums] += term(p + 1);
    s[2 % Sums] += term(p + 2);
    s[3 % Sums] += term(p + 3);
  }
  if (n - p >= 2) {
    s[0] += term(p);
    s[1 % Sums] += term(p + 1);
    p += 2;
  }
  if (n - p >= 1) s[0] += term(p);
}

// ---- dot products of one type ----

// Product of the elements at position p of two strided vectors whose element 0 is at x and y.
template <class T>
struct strided_product {
  const T* x;
  i64 incx;
  const T* y;
  i64 incy;
  T operator()(i64 p) const { return load(x + p * incx) * load(y + p * incy); }
};

// Contiguous dot: the product at position p joins S(p mod Sums). Leading products go one at a
// time until y reaches a 16-byte boundary; then the vector loop reads y aligned and x as it lies,
// with lane r of the accumulators holding the sum of the positions congruent to head + r; the
// last fewer-than-Sums products go one at a time again.
template <class T, int Sums>
inline void dot_lanes(i64 n, const T* x, const T* y, T (&s)[Sums]) {
  using V = sse::reg<T>;
  constexpr int W = sse::lanes<T>;
  constexpr int K = Sums / W;
  static_assert(Sums % W == 0 && 32 % Sums == 0, "blocks of 32 products keep every lane on its sum");

  const i64 head = min64(n, elements_to_boundary(y));
  i64 p = 0;
  for (; p < head; ++p) s[p] += load(x + p) * load(y + p);

  const i64 body_end = p + (n - p) / Sums * Sums;
  if (p < body_end) {
    alignas(16) T lane[Sums];
    for (int r = 0; r < Sums; ++r) lane[r] = s[(head + r) % Sums];
    V acc[K];
    for (int k = 0; k < K; ++k) acc[k] = sse::load(lane + k * W);
    for (; body_end - p >= 32; p += 32) {
#pragma GCC unroll 16
      for (int j = 0; j < 32 / W; ++j)
        acc[j % K] = sse::add(acc[j % K], sse::mul(sse::loadu(x + p + j * W), sse::load(y + p + j * W)));
    }
    for (; p < body_end; p += Sums) {
#pragma GCC unroll 4
      for (int k = 0; k < K; ++k) acc[k] = sse::add(acc[k], sse::mul(sse::loadu(x + p + k * W), sse::load(y + p + k * W)));
    }
    for (int k = 0; k < K; ++k) sse::store(lane + k * W, acc[k]);
    for (int r = 0; r < Sums; ++r) s[(head + r) % Sums] = lane[r];
  }
  for (; p < n; ++p) s[p % Sums] += load(x + p) * load(y + p);
}

// The rule of a dot product: its partial sums on each path, when it takes the contiguous path,
// and how it combines the sums.
struct ddot_rule {
  using T = double;
  static constexpr int contiguous_sums = 4;
  static constexpr int strided_sums = 4;
  static bool contiguous(const double* x, const double* y) { return on_natural_boundary(x) && on_natural_boundary(y); }
  static double combine_contiguous(const double (&s)[4]) { return (s[0] + s[1]) + (s[2] + s[3]); }
  static double combine_strided(const double (&s)[4]) { return (s[0] + s[1]) + (s[2] + s[3]); }
};

struct sdot_rule {
  using T = float;
  static constexpr int contiguous_sums = 8;
  static constexpr int strided_sums = 2;
  // x may lie anywhere; only y is read with aligned loads.
  static bool contiguous(const float*, const float* y) { return on_natural_boundary(y); }
  static float combine_contiguous(const float (&s)[8]) {
    return ((((((s[0] + s[1]) + s[2]) + s[3]) + s[4]) + s[5]) + s[6]) + s[7];
  }
  static float combine_strided(const float (&s)[2]) { return s[0] + s[1]; }
};

template <class Rule, class T = typename Rule::T>
T dot(i64 n, const T* x, i64 incx, const T* y, i64 incy) {
  if (n <= 0) return T(0);
  if (unit_pair(incx, incy) && Rule::contiguous(x, y)) {
    T s[Rule::contiguous_sums] = {};
    dot_lanes(n, x, y, s);
    return Rule::combine_contiguous(s);
  }
  T s[Rule::strided_sums] = {};
  strided_ladder(n, s, strided_product<T>{x + start_offset(n, incx), incx, y + start_offset(n, incy), incy});
  return Rule::combine_strided(s);
}

// ---- dot of single vectors accumulated in double ----

// Four single values in element order starting at position p: read upward for increment 1, or
// read upward from below and reversed for increment -1 (element 0 at the highest address).
template <bool Reversed>
inline sse::f4 four_in_order(const float* x, i64 n, i64 p) {
  if constexpr (Reversed) {
    return sse::reverse_lanes(sse::loadu(x + (n - 4 - p)));
  } else {
    return sse::loadu(x + p);
  }
}

// The eight double sums A0 A1 B0 B1 C0 C1 D0 D1 over the first n8 positions (a multiple of 8)
// of two unit-stride vectors, as the lanes of acc[0] .. acc[3]: position p joins lane p mod 2 of
// acc[(p mod 8) / 2]. Widening and the double product are exact.
template <bool Reversed>
inline void dsdot_lanes(i64 n, i64 n8, const float* x, const float* y, sse::d2 (&acc)[4]) {
  for (i64 p = 0; p < n8; p += 8) {
#pragma GCC unroll 2
    for (int h = 0; h < 2; ++h) {
      const sse::f4 xv = four_in_order<Reversed>(x, n, p + 4 * h);
      const sse::f4 yv = four_in_order<Reversed>(y, n, p + 4 * h);
      const sse::d2 lo = sse::mul(sse::widen_low(xv), sse::widen_low(yv));
      const sse::d2 hi = sse::mul(sse::widen_low(sse::movehl(xv, xv)), sse::widen_low(sse::movehl(yv, yv)));
      acc[2 * h] = sse::add(acc[2 * h], lo);
      acc[2 * h + 1] = sse::add(acc[2 * h + 1], hi);
    }
  }
}

// Sum of x_i * y_i in element order, in double, starting from t0. With n >= 8 and both
// increments nonzero the first 8 * floor(n / 8) products go to eight sums (t0 in A0), combined
// as ((A0 + B0) + (C0 + D0)) + ((A1 + B1) + (C1 + D1)); every other product is added to the
// running total one at a time.
inline double dsdot_sum(i64 n, double t0, const float* x, i64 incx, const float* y, i64 incy) {
  const float* x0 = x + start_offset(n, incx);
  const float* y0 = y + start_offset(n, incy);
  auto product = [&](i64 p) { return double(load(x0 + p * incx)) * double(load(y0 + p * incy)); };
  double t = t0;
  i64 p = 0;
  if (n >= 8 && incx != 0 && incy != 0) {
    const i64 n8 = n / 8 * 8;
    if (unit_pair(incx, incy)) {
      sse::d2 acc[4] = {sse::set_low(t0), sse::zero<double>(), sse::zero<double>(), sse::zero<double>()};
      if (incx == 1)
        dsdot_lanes<false>(n, n8, x, y, acc);
      else
        dsdot_lanes<true>(n, n8, x, y, acc);
      const sse::d2 u = sse::add(sse::add(acc[0], acc[1]), sse::add(acc[2], acc[3]));
      t = sse::low(u) + sse::low(sse::dup_im(u));
    } else {
      double a[8] = {t0, 0, 0, 0, 0, 0, 0, 0};  // A0 A1 B0 B1 C0 C1 D0 D1
      for (; p < n8; p += 8) {
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) a[j] += product(p + j);
      }
      t = ((a[0] + a[2]) + (a[4] + a[6])) + ((a[1] + a[3]) + (a[5] + a[7]));
    }
    p = n8;
  }
  for (; p < n; ++p) t += product(p);
  return t;
}

// ---- sums of absolute values and of squares ----

// Contiguous ladder of a sum of terms: leading terms one at a time into S0 until x reaches a
// 16-byte boundary (every term when x is off its natural boundary); then blocks of 32 elements
// while 32 remain and at most one block of each halving size down to one vector unit, unit j of
// a block joining accumulator j mod K; the last terms (fewer than a unit) one at a time into S0.
// The sums s[] are laid out as the lanes of the K accumulators.
template <class Rule, int B, class E, class V, int K>
inline void ladder_block(const E* x, V (&acc)[K]) {
#pragma GCC unroll 16
  for (int j = 0; j < B / Rule::unit; ++j) acc[j % K] = sse::add(acc[j % K], Rule::unit_term(x + j * Rule::unit));
}

template <class Rule, int B, class E, class V, int K>
inline void ladder_tail(i64 n, i64& i, const E* x, V (&acc)[K]) {
  if constexpr (B >= Rule::unit) {
    if (n - i >= B) {
      ladder_block<Rule, B>(x + i, acc);
      i += B;
    }
    ladder_tail<Rule, B / 2>(n, i, x, acc);
  }
}

template <class Rule, class E = typename Rule::elem, class A = typename Rule::acc>
inline void ladder_sums(i64 n, const E* x, A (&s)[Rule::sums]) {
  using V = sse::reg<A>;
  constexpr int K = Rule::sums / sse::lanes<A>;
  static_assert(Rule::unit * int(sizeof(E)) <= 16 && 32 % Rule::unit == 0, "a unit is one aligned load");

  const i64 head = on_natural_boundary(x) ? min64(n, elements_to_boundary(x)) : n;
  i64 i = 0;
  for (; i < head; ++i) s[0] += Rule::term(load(x + i));
  if (n - i >= Rule::unit) {
    alignas(16) A lane[Rule::sums];
    for (int r = 0; r < Rule::sums; ++r) lane[r] = s[r];
    V acc[K];
    for (int k = 0; k < K; ++k) acc[k] = sse::load(lane + k * sse::lanes<A>);
    for (; n - i >= 32; i += 32) ladder_block<Rule, 32>(x + i, acc);
    ladder_tail<Rule, 16>(n, i, x, acc);
    for (int k = 0; k < K; ++k) sse::store(lane + k * sse::lanes<A>, acc[k]);
    for (int r = 0; r < Rule::sums; ++r) s[r] = lane[r];
  }
  for (; i < n; ++i) s[0] += Rule::term(load(x + i));
}

// The rule of a sum of terms: the term of one element and of one aligned unit, the partial
// sums of each path, the contiguous condition, the combinations and the final step.
struct sasum_rule {
  using elem = float;
  using acc = float;
  using result = float;
  static constexpr int unit = 4;  // four singles per accumulator vector
  static constexpr int sums = 16;
  static constexpr int strided_sums = 1;
  static bool contiguous(const float*, i64 incx) { return incx == 1 || incx == -1; }
  static float term(float v) { return abs_bits(v); }
  static sse::f4 unit_term(const float* p) { return abs_lanes(sse::load(p)); }
  // T_l = ((S_l + S_(l+4)) + S_(l+8)) + S_(l+12), then (T0 + T1) + (T2 + T3).
  static float combine(const float (&s)[16]) {
    float t[4];
    for (int l = 0; l < 4; ++l) t[l] = ((s[l] + s[l + 4]) + s[l + 8]) + s[l + 12];
    return (t[0] + t[1]) + (t[2] + t[3]);
  }
  static float combine_strided(const float (&s)[1]) { return s[0]; }
  static float finish(float v) { return v; }
};

struct dasum_rule {
  using elem = double;
  using acc = double;
  using result = double;
  static constexpr int unit = 2;
  static constexpr int sums = 8;
  static constexpr int strided_sums = 4;
  static bool contiguous(const double* x, i64 incx) { return (incx == 1 || incx == -1) && on_natural_boundary(x); }
  static double term(double v) { return abs_bits(v); }
  static sse::d2 unit_term(const double* p) { return abs_lanes(sse::load(p)); }
  static double combine(const double (&s)[8]) { return ((s[0] + s[2]) + (s[4] + s[6])) + ((s[1] + s[3]) + (s[5] + s[7])); }
  static double combine_strided(const double (&s)[4]) { return (s[0] + s[2]) + (s[1] + s[3]); }
  static double finish(double v) { return v; }
};

// Squares of singles widened to double: exact, so nothing overflows or underflows.
struct snrm2_rule {
  using elem = float;
  using acc = double;
  using result = float;
  static constexpr int unit = 2;  // two singles widen to one double vector
  static constexpr int sums = 16;
  static constexpr int strided_sums = 4;
  static bool contiguous(const float*, i64 incx) { return incx == 1 || incx == -1; }
  static double term(float v) { return double(v) * double(v); }
  static sse::d2 unit_term(const float* p) {
    const sse::d2 d = sse::widen_low(sse::load_pair(p));
    return sse::mul(d, d);
  }
  // E over the even sums, O over the odd ones, each as ((0 + 2) + (4 + 6)) + ((8 + 10) + (12 + 14)).
  static double combine(const double (&s)[16]) {
    double h[2];
    for (int o = 0; o < 2; ++o)
      h[o] = ((s[o] + s[o + 2]) + (s[o + 4] + s[o + 6])) + ((s[o + 8] + s[o + 10]) + (s[o + 12] + s[o + 14]));
    return h[0] + h[1];
  }
  static double combine_strided(const double (&s)[4]) { return (s[0] + s[1]) + (s[2] + s[3]); }
  static float finish(double v) { return float(sqrt_d(v)); }
};

template <class Rule, class E = typename Rule::elem, class A = typename Rule::acc>
typename Rule::result sum_of_terms(i64 n, const E* x, i64 incx) {
  if (n <= 0) return 0;
  if (Rule::contiguous(x, incx)) {
    A s[Rule::sums] = {};
    ladder_sums<Rule>(n, x, s);
    return Rule::finish(Rule::combine(s));
  }
  const E* x0 = x + start_offset(n, incx);
  auto term = [&](i64 p) { return Rule::term(load(x0 + p * incx)); };
  if (incx == 0) {
    A s[1] = {};
    strided_ladder(n, s, term);
    return Rule::finish(s[0]);
  }
  A s[Rule::strided_sums] = {};
  strided_ladder(n, s, term);
  return Rule::finish(Rule::combine_strided(s));
}

// ---- one-pass scaled norm ----

// Visits the n elements from the lowest address upward (a negative increment is used by its
// absolute value, which reaches the same elements) through the scaled update, two at a time.
inline double scaled_norm(i64 n, const double* x, i64 incx) {
  if (n <= 0) return 0;
  if (n == 1) return abs_bits(load(x));
  const i64 step = incx < 0 ? -incx : incx;
  double scale = 0, ssq = 1;
  if (step == 1) {
    scaled_ssq_pairs(n / 2, [x](i64 i) { return sse::loadu(x + 2 * i); }, scale, ssq);
  } else {
    scaled_ssq_pairs(
        n / 2,
        [x, step](i64 i) {
          const double* p = x + 2 * i * step;
          return sse::set_lanes(load(p), load(p + step));
        },
        scale, ssq);
  }
  if (n % 2 != 0) scaled_ssq_update(load(x + (n - 1) * step), scale, ssq);
  return scale * sqrt_d(ssq);
}

}  // namespace
}  // namespace vek::real_reduce

using namespace vek::real_reduce;

// clang-format off
VEK_API float vek_blas_qj_xsdot(const vek_int* n, const float* x, const vek_int* incx, const float* y, const vek_int* incy) { return dot<sdot_rule>(*n, x, *incx, y, *incy); }
VEK_API double vek_blas_qj_xddot(const vek_int* n, const double* x, const vek_int* incx, const double* y, const vek_int* incy) { return dot<ddot_rule>(*n, x, *incx, y, *incy); }
VEK_API float vek_blas_qj_sdsdot(const vek_int* n, const float* sb, const float* x, const vek_int* incx, const float* y, const vek_int* incy) { return *n <= 0 ? *sb : float(dsdot_sum(*n, double(*sb), x, *incx, y, *incy)); }
VEK_API double vek_blas_qj_xdsdot(const vek_int* n, const float* x, const vek_int* incx, const float* y, const vek_int* incy) { return *n <= 0 ? 0.0 : dsdot_sum(*n, 0.0, x, *incx, y, *incy); }
VEK_API float vek_blas_qj_sasum(const vek_int* n, const float* x, const vek_int* incx) { return sum_of_terms<sasum_rule>(*n, x, *incx); }
VEK_API double vek_blas_qj_dasum(const vek_int* n, const double* x, const vek_int* incx) { return sum_of_terms<dasum_rule>(*n, x, *incx); }
VEK_API float vek_blas_qj_snrm2(const vek_int* n, const float* x, const vek_int* incx) { return sum_of_terms<snrm2_rule>(*n, x, *incx); }
VEK_API double vek_blas_qj_dnrm2(const vek_int* n, const double* x, const vek_int* incx) { return scaled_norm(*n, x, *incx); }
// clang-format on
