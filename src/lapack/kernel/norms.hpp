// Matrix norms of general (lange), symmetric (lansy) and Hermitian (lanhe) matrices.
//
// Letters go through the core's vek_serv_lsame with the lengths 1 and 1; the digit '1' is compared
// byte for byte after the test for "O". Magnitudes as in magnitude.hpp. Maxima, sums, WORK and the
// result are held in the working real precision R; a NaN magnitude makes "M", "O" and "I" NaN.
//
// Orders of the roundings, fixed:
// - lange, one-norm: a column sum runs its main steps of eight vectors (8*L rows, L = lanes of
//   R) into eight vector partials p1..p8, one per vector position, combined as
//   ((p1 + p2) + (p3 + p4)) + ((p5 + p6) + (p7 + p8)); the one-vector steps add into that vector
//   (acc + m); the remaining rows add one by one into a scalar r from 0; the column sum is
//   r + (l1 + l2) for two lanes, r + ((l1 + l3) + (l2 + l4)) for four.
// - lange, infinity-norm: WORK(i) + |A(i, j)| in column order, whatever the step.
// - lansy/lanhe, one-norm: a run of a column (the entries above or below the diagonal) goes in
//   main steps of eight entries into two vector partials, the even-numbered vectors of the step
//   into the first, the odd ones into the second; before the main steps the running scalar sum
//   sits in lane 1 of the first partial, the other lanes 0; after them the two partials are added
//   (first + second) and the lanes summed as above into the new scalar; the remaining entries add
//   to it one by one. WORK(i) + t for every entry.
// - Frobenius norm: the core's scaled sum of squares per column on one running pair (0, 1);
//   scale * sqrt(sumsq) in R.
// "M" is exact in any order: the maximum is taken with the plain vector maximum and a running sum
// of all magnitudes (the probe) tells whether any was NaN.
#pragma once

#include <cmath>
#include <type_traits>

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/serv.h"
#include "common/sse.hpp"
#include "common/vek_types.hpp"
#include "lapack/kernel/lapack_core.h"
#include "lapack/kernel/magnitude.hpp"

namespace vek::lapack {

enum class norm_kind { none, max, one, inf, frobenius };
enum class matrix_kind { symmetric, hermitian };

// The lange letters in their order; lansy tests "I" and "O" in one row.
inline norm_kind decode_general_norm(const char* norm) {
  if (vek_serv_lsame(norm, "M", 1, 1)) return norm_kind::max;
  if (vek_serv_lsame(norm, "O", 1, 1) || *norm == '1') return norm_kind::one;
  if (vek_serv_lsame(norm, "I", 1, 1)) return norm_kind::inf;
  if (vek_serv_lsame(norm, "F", 1, 1) || vek_serv_lsame(norm, "E", 1, 1)) return norm_kind::frobenius;
  return norm_kind::none;
}
inline norm_kind decode_symmetric_norm(const char* norm) {
  if (vek_serv_lsame(norm, "M", 1, 1)) return norm_kind::max;
  if (vek_serv_lsame(norm, "I", 1, 1) || vek_serv_lsame(norm, "O", 1, 1) || *norm == '1') return norm_kind::one;
  if (vek_serv_lsame(norm, "F", 1, 1) || vek_serv_lsame(norm, "E", 1, 1)) return norm_kind::frobenius;
  return norm_kind::none;
}

// The core's scaled sum of squares of the value type.
VEK_INLINE void lassq(const i64* n, const float* x, const i64* inc, float* scale, float* sumsq) {
  vek_lapack_slassq(n, x, inc, scale, sumsq);
}
VEK_INLINE void lassq(const i64* n, const double* x, const i64* inc, double* scale, double* sumsq) {
  vek_lapack_dlassq(n, x, inc, scale, sumsq);
}
VEK_INLINE void lassq(const i64* n, const vek_complex8* x, const i64* inc, float* scale, float* sumsq) {
  vek_lapack_classq(n, x, inc, scale, sumsq);
}
VEK_INLINE void lassq(const i64* n, const vek_complex16* x, const i64* inc, double* scale, double* sumsq) {
  vek_lapack_zlassq(n, x, inc, scale, sumsq);
}

// The lanes of v summed: l1 + l2, or (l1 + l3) + (l2 + l4).
VEK_INLINE float lane_sum(sse::f4 v) {
  alignas(16) float l[4];
  sse::store(l, v);
  return (l[0] + l[2]) + (l[1] + l[3]);
}
VEK_INLINE double lane_sum(sse::d2 v) {
  alignas(16) double l[2];
  sse::store(l, v);
  return l[0] + l[1];
}
VEK_INLINE float lane_max(sse::f4 v) {
  alignas(16) float l[4];
  sse::store(l, v);
  return std::fmax(std::fmax(l[0], l[1]), std::fmax(l[2], l[3]));
}
VEK_INLINE double lane_max(sse::d2 v) {
  alignas(16) double l[2];
  sse::store(l, v);
  return std::fmax(l[0], l[1]);
}

// A NaN sum replaces the value and is never replaced by a later number.
template <class R>
VEK_INLINE void keep_larger(R& value, R s) {
  if (s > value || std::isnan(s)) value = s;
}

template <class R>
R largest_or_nan(const R* work, i64 n) {
  R value = 0;
  for (i64 i = 0; i < n; ++i) keep_larger(value, work[i]);
  return value;
}

// The running maximum and the NaN probe of "M", shared by all columns.
template <class R>
struct max_probe {
  sse::reg<R> vmax = sse::zero<R>();
  R value = 0, probe = 0;

  VEK_INLINE void take(R t) {
    value = std::fmax(value, t);
    probe = probe + t;
  }
  R result() const {
    const R v = std::fmax(value, lane_max(vmax));
    return std::isnan(probe) ? probe : v;
  }
};

// ---- general matrices ----

template <class T>
void general_max(max_probe<real_t<T>>& mp, const T* a, i64 m) {
  using R = real_t<T>;
  constexpr int L = sse::lanes<R>;
  sse::reg<R> pe = sse::zero<R>(), po = sse::zero<R>();
  i64 i = 0;
  for (; i + 8 * L <= m; i += 8 * L) {
    static_for<8>([&](auto k) VEK_INLINE_LAMBDA {
      const auto t = magnitudes(a + i + k * L);
      mp.vmax = sse::max(mp.vmax, t);
      if constexpr (k % 2 == 0)
        pe = sse::add(pe, t);
      else
        po = sse::add(po, t);
    });
  }
  for (; i + L <= m; i += L) {
    const auto t = magnitudes(a + i);
    mp.vmax = sse::max(mp.vmax, t);
    pe = sse::add(pe, t);
  }
  mp.probe = mp.probe + lane_sum(sse::add(pe, po));
  for (; i < m; ++i) mp.take(magnitude(a[i]));
}

template <class T>
real_t<T> general_column_sum(const T* a, i64 m) {
  using R = real_t<T>;
  constexpr int L = sse::lanes<R>;
  sse::reg<R> acc = sse::zero<R>();
  i64 i = 0;
  if (m >= 8 * L) {
    sse::reg<R> p[8];
    for (auto& v : p) v = sse::zero<R>();
    for (; i + 8 * L <= m; i += 8 * L)
      static_for<8>([&](auto k) VEK_INLINE_LAMBDA { p[k] = sse::add(p[k], magnitudes(a + i + k * L)); });
    acc = sse::add(sse::add(sse::add(p[0], p[1]), sse::add(p[2], p[3])),
                   sse::add(sse::add(p[4], p[5]), sse::add(p[6], p[7])));
  }
  for (; i + L <= m; i += L) acc = sse::add(acc, magnitudes(a + i));
  R r = 0;
  for (; i < m; ++i) r = r + magnitude(a[i]);
  return r + lane_sum(acc);
}

template <class T>
void general_row_sums(real_t<T>* work, const T* a, i64 m) {
  using R = real_t<T>;
  constexpr int L = sse::lanes<R>;
  // The double-complex rows go entry by entry after the main steps.
  constexpr bool vector_steps = !std::is_same_v<T, vek_complex16>;
  i64 i = 0;
  for (; i + 8 * L <= m; i += 8 * L)
    static_for<8>([&](auto k) VEK_INLINE_LAMBDA {
      R* w = work + i + k * L;
      sse::storeu(w, sse::add(sse::loadu(w), magnitudes(a + i + k * L)));
    });
  if constexpr (vector_steps)
    for (; i + L <= m; i += L) sse::storeu(work + i, sse::add(sse::loadu(work + i), magnitudes(a + i)));
  for (; i < m; ++i) work[i] = work[i] + magnitude(a[i]);
}

template <class T>
real_t<T> lange(const char* norm, const i64* m_, const i64* n_, const T* a, const i64* lda_, real_t<T>* work) {
  using R = real_t<T>;
  const i64 m = *m_, n = *n_, lda = *lda_;
  if (m == 0 || n == 0) return 0;
  switch (decode_general_norm(norm)) {
    case norm_kind::max: {
      max_probe<R> mp;
      for (i64 j = 0; j < n; ++j) general_max(mp, a + j * lda, m);
      return mp.result();
    }
    case norm_kind::one: {
      R value = 0;
      for (i64 j = 0; j < n; ++j) keep_larger(value, general_column_sum(a + j * lda, m));
      return value;
    }
    case norm_kind::inf: {
      if (m <= 0) return 0;
      for (i64 i = 0; i < m; ++i) work[i] = 0;
      for (i64 j = 0; j < n; ++j) general_row_sums(work, a + j * lda, m);
      return largest_or_nan(work, m);
    }
    case norm_kind::frobenius: {
      R scale = 0, sumsq = 1;
      const i64 one = 1;
      for (i64 j = 0; j < n; ++j) lassq(m_, a + j * lda, &one, &scale, &sumsq);
      return scale * std::sqrt(sumsq);
    }
    default: return 0;
  }
}

// ---- symmetric and Hermitian matrices ----

// A run of n entries of one column in steps of eight entries. Max: feeds the running maximum and
// the probe (s is then the probe). Work: adds each magnitude to work[i] as well. Returns the
// running sum s with the run's magnitudes added in the order of the file's opening comment.
template <bool Max, bool Work, class T>
real_t<T> triangle_run(const T* a, i64 n, real_t<T> s, sse::reg<real_t<T>>& vmax, real_t<T>& value, real_t<T>* work) {
  using R = real_t<T>;
  constexpr int L = sse::lanes<R>;
  constexpr int V = 8 / L;  // vectors per step
  i64 i = 0;
  if (n >= 8) {
    sse::reg<R> part[2] = {sse::set_low(s), sse::zero<R>()};
    for (; i + 8 <= n; i += 8)
      static_for<V>([&](auto k) VEK_INLINE_LAMBDA {
        const auto t = magnitudes(a + i + k * L);
        if constexpr (Max) vmax = sse::max(vmax, t);
        part[k % 2] = sse::add(part[k % 2], t);
        if constexpr (Work) {
          R* w = work + i + k * L;
          sse::storeu(w, sse::add(sse::loadu(w), t));
        }
      });
    s = lane_sum(sse::add(part[0], part[1]));
  }
  for (; i < n; ++i) {
    const R t = magnitude(a[i]);
    if constexpr (Max) value = std::fmax(value, t);
    s = s + t;
    if constexpr (Work) work[i] = work[i] + t;
  }
  return s;
}

template <matrix_kind K, class T>
VEK_INLINE real_t<T> diagonal_magnitude(const T& d) {
  if constexpr (K == matrix_kind::hermitian)
    return std::fabs(d.re);
  else
    return magnitude(d);
}

template <matrix_kind K, class T>
real_t<T> lansy(const char* norm, const char* uplo, const i64* n_, const T* a, const i64* lda_, real_t<T>* work) {
  using R = real_t<T>;
  constexpr bool herm = K == matrix_kind::hermitian;
  const i64 n = *n_, lda = *lda_;
  if (n == 0) return 0;
  const auto at = [&](i64 i, i64 j) -> const T* { return a + i + j * lda; };
  switch (decode_symmetric_norm(norm)) {
    case norm_kind::max: {
      max_probe<R> mp;
      R* none = nullptr;
      const bool upper = vek_serv_lsame(uplo, "U", 1, 1);
      for (i64 j = 0; j < n; ++j) {
        // The stored part of column j; the Hermitian diagonal counts by its real part alone.
        const i64 first = upper ? 0 : j + (herm ? 1 : 0);
        const i64 count = upper ? j + (herm ? 0 : 1) : n - first;
        mp.probe = triangle_run<true, false>(at(first, j), count, mp.probe, mp.vmax, mp.value, none);
        if constexpr (herm) mp.take(diagonal_magnitude<K>(*at(j, j)));
      }
      return mp.result();
    }
    case norm_kind::one: {
      sse::reg<R> unused_max = sse::zero<R>();
      R unused_value = 0;
      if (vek_serv_lsame(uplo, "U", 1, 1)) {
        for (i64 j = 0; j < n; ++j) {
          const R s = triangle_run<false, true>(at(0, j), j, R(0), unused_max, unused_value, work);
          work[j] = s + diagonal_magnitude<K>(*at(j, j));
        }
        return largest_or_nan(work, n);
      }
      for (i64 i = 0; i < n; ++i) work[i] = 0;
      R value = 0;
      for (i64 j = 0; j < n; ++j) {
        const R s0 = work[j] + diagonal_magnitude<K>(*at(j, j));
        const R s = triangle_run<false, true>(at(j + 1, j), n - j - 1, s0, unused_max, unused_value, work + j + 1);
        keep_larger(value, s);
      }
      return value;
    }
    case norm_kind::frobenius: {
      R scale = 0, sumsq = 1;
      const i64 one = 1;
      if (vek_serv_lsame(uplo, "U", 1, 1)) {
        for (i64 j = 1; j < n; ++j) {
          const i64 count = j;
          lassq(&count, at(0, j), &one, &scale, &sumsq);
        }
      } else {
        for (i64 j = 0; j + 1 < n; ++j) {
          const i64 count = n - j - 1;
          lassq(&count, at(j + 1, j), &one, &scale, &sumsq);
        }
      }
      sumsq = sumsq + sumsq;
      if constexpr (herm) {
        for (i64 i = 0; i < n; ++i) {
          const R d = at(i, i)->re;
          if (d != 0 || std::isnan(d)) {
            const R t = std::fabs(d);
            if (t > scale) {
              const R r = scale / t;
              sumsq = (sumsq * r) * r + 1;
              scale = t;
            } else {
              const R q = t / scale;
              sumsq = sumsq + q * q;
            }
          }
        }
      } else {
        const i64 step = lda + 1;
        lassq(n_, a, &step, &scale, &sumsq);
      }
      return scale * std::sqrt(sumsq);
    }
    default: return 0;
  }
}

}  // namespace vek::lapack
