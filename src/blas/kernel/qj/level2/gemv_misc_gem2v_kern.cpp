// Real two-product kernels: y1 += alpha*A*x1 and y2 += alpha*A^T*x2 in one pass over A, unit
// strides. Four columns share one pass over the rows, which updates y1 and four dot products
// together. The rows split into a peel that brings y1, x2 and the columns to a 16-byte boundary
// (all three must share it, else the columns go to the level-1 axpy and dot), vector steps on
// 16-byte aligned y1 and x2, and the rows after the last whole vector.
//
// Order of the floating-point operations, the kernels' contract:
//   y1[r] := (((t0*A(r,j) + y1[r]) + t1*A(r,j+1)) + t2*A(r,j+2)) + t3*A(r,j+3), t_k = alpha*x1[j+k];
//   each dot accumulator is a vector of L lanes: lane l takes the rows p + l + L*i of the vector
//   steps, in order; the rows done one at a time (peel and tail) add into lane 0;
//   y2 of a block: double, y2 16-byte aligned:  (s[0] + s[1])*alpha + y2
//                  double, y2 8 bytes past 16:  y2 + (alpha*s[0] + alpha*s[1])
//                  float:                       y2 + ((s[0] + s[1]) + (s[2] + s[3]))*alpha
//   a remaining single column: y2 + (lane sum as above)*alpha.
// The even and odd kernels differ only in which columns they may read with aligned loads: lda
// decides whether the columns of a block share the alignment of the block's first column.
#include "blas/kernel/qj/level2/gemv_misc.h"

#include <algorithm>

#include "blas/kernel/qj/level2/gemv_misc_common.hpp"

namespace vek::gemv_misc {
namespace {

// Adds v into lane 0 of s only (addsd, addss).
template <class V>
VEK_INLINE V add_to_lane0(V s, sse::elem<V> v) {
  return sse::add_low(s, sse::set_low(v));
}
// Lane l of v as a scalar.
template <class V>
inline sse::elem<V> lane(V v, int l) {
  sse::elem<V> d[sse::lanes<sse::elem<V>>];
  std::memcpy(d, &v, sizeof d);
  return d[l];
}

// Elements before the next 16-byte boundary.
template <class T>
i64 peel(const void* q) {
  if constexpr (sizeof(T) == 8)
    return addr(q) % 16 == 0 ? 0 : 1;
  else
    return (4 - i64(addr(q) % 16) / 4) % 4;
}

// The lane sum of a dot accumulator, in the stated order.
template <class T>
T lane_sum(sse::reg<T> s) {
  if constexpr (sse::lanes<T> == 2)
    return lane(s, 0) + lane(s, 1);
  else
    return (lane(s, 0) + lane(s, 1)) + (lane(s, 2) + lane(s, 3));
}

// The kernel for one value type and one lda class. OddLda: only some columns of a block (column
// j and, for double, j + 2) share the first column's alignment; the others are read unaligned.
// Unroll: vector steps per loop step (the results do not depend on it).
template <class T, bool OddLda>
struct gem2v {
  using V = sse::reg<T>;
  static constexpr int L = sse::lanes<T>;
  static constexpr int Unroll = L == 2 ? 2 : (OddLda ? 4 : 1);

  // Column k of a block (or a lone remaining column when k < 0) at row r.
  static V column(const T* c, i64 r, int k) {
    const bool aligned = !OddLda || k == 0 || (L == 2 && k == 2);
    return aligned ? sse::load(c + r) : sse::loadu(c + r);
  }

  // Rows [0, p), vector rows [p, ve), rows [ve, m).
  struct rows {
    i64 m, p, ve;
  };

  static void block4(const rows& rw, T alpha, const T* c0, i64 lda, const T* x1, const T* x2, T* y1, T* y2) {
    const T* c[4] = {c0, c0 + lda, c0 + 2 * lda, c0 + 3 * lda};
    T t[4];
    for (int k = 0; k < 4; ++k) t[k] = alpha * x1[k];
    V s[4] = {sse::zero<T>(), sse::zero<T>(), sse::zero<T>(), sse::zero<T>()};
    auto one = [&](i64 r) {
      T y = t[0] * c[0][r] + y1[r];
      y = y + t[1] * c[1][r];
      y = y + t[2] * c[2][r];
      y = y + t[3] * c[3][r];
      y1[r] = y;
      for (int k = 0; k < 4; ++k) s[k] = add_to_lane0(s[k], x2[r] * c[k][r]);
    };
    const V tv[4] = {sse::splat(t[0]), sse::splat(t[1]), sse::splat(t[2]), sse::splat(t[3])};
    auto vec = [&](i64 r) {
      const V a0 = column(c[0], r, 0), a1 = column(c[1], r, 1), a2 = column(c[2], r, 2), a3 = column(c[3], r, 3);
      const V xv = sse::load(x2 + r);
      V y = sse::add(sse::mul(tv[0], a0), sse::load(y1 + r));
      y = sse::add(y, sse::mul(tv[1], a1));
      y = sse::add(y, sse::mul(tv[2], a2));
      y = sse::add(y, sse::mul(tv[3], a3));
      sse::store(y1 + r, y);
      s[0] = sse::add(s[0], sse::mul(xv, a0));
      s[1] = sse::add(s[1], sse::mul(xv, a1));
      s[2] = sse::add(s[2], sse::mul(xv, a2));
      s[3] = sse::add(s[3], sse::mul(xv, a3));
    };
    walk_rows(rw, one, vec);

    if constexpr (L == 2) {
      if (addr(y2) % 16 == 0) {
        const V al = sse::splat(alpha);
        sse::store(y2, sse::add(sse::mul(sse::hadd(s[0], s[1]), al), sse::load(y2)));
        sse::store(y2 + 2, sse::add(sse::mul(sse::hadd(s[2], s[3]), al), sse::load(y2 + 2)));
      } else {
        for (int k = 0; k < 4; ++k) y2[k] = y2[k] + (alpha * lane(s[k], 0) + alpha * lane(s[k], 1));
      }
    } else {
      // ((s0 + s1) + (s2 + s3)) for the four accumulators at once; y2 moves as two 8-byte pairs.
      const V h = sse::hadd(sse::hadd(s[0], s[1]), sse::hadd(s[2], s[3]));
      V yv = sse::load_high_half(sse::load_low_half(sse::zero<T>(), y2), y2 + 2);
      yv = sse::add(yv, sse::mul(h, sse::splat(alpha)));
      sse::store_low_pair(y2, yv);
      sse::store_high_pair(y2 + 2, yv);
    }
  }

  static void single(const rows& rw, T alpha, const T* c, const T* x1, const T* x2, T* y1, T* y2) {
    const T t = alpha * x1[0];
    V s = sse::zero<T>();
    auto one = [&](i64 r) {
      y1[r] = t * c[r] + y1[r];
      s = add_to_lane0(s, x2[r] * c[r]);
    };
    const V tv = sse::splat(t);
    auto vec = [&](i64 r) {
      const V a = OddLda ? sse::loadu(c + r) : sse::load(c + r);
      sse::store(y1 + r, sse::add(sse::mul(tv, a), sse::load(y1 + r)));
      s = sse::add(s, sse::mul(sse::load(x2 + r), a));
    };
    walk_rows(rw, one, vec);
    y2[0] = y2[0] + lane_sum<T>(s) * alpha;
  }

  template <class One, class Vec>
  static void walk_rows(const rows& rw, One& one, Vec& vec) {
    i64 r = 0;
    for (; r < rw.p; ++r) one(r);
    for (; r + Unroll * L <= rw.ve; r += Unroll * L)
      for (int u = 0; u < Unroll; ++u) vec(r + u * L);
    for (; r < rw.ve; r += L) vec(r);
    for (; r < rw.m; ++r) one(r);
  }

  static void run(i64 m, i64 n, T alpha, const T* a, i64 lda, const T* x1, const T* x2, T* y1, T* y2) {
    const i64 p = std::min(peel<T>(y1), m);
    const i64 ve = m > p ? p + (m - p) / L * L : p;
    const rows rw{m, p, ve};
    i64 j = 0;
    for (; j + 4 <= n; j += 4) block4(rw, alpha, a + j * lda, lda, x1 + j, x2, y1, y2 + j);
    for (; j < n; ++j) single(rw, alpha, a + j * lda, x1 + j, x2, y1, y2 + j);
  }
};

// Column by column through the level-1 kernels, for arrays without a common peel.
template <class T>
void fallback(const i64* m, i64 n, T alpha, const T* a, i64 lda, const T* x1, const T* x2, T* y1, T* y2) {
  const i64 unit = 1;
  for (i64 j = 0; j < n; ++j) {
    const T f = alpha * x1[j];
    blas1<T>::axpy(m, &f, a + j * lda, &unit, y1, &unit);
    const T d = blas1<T>::dot(m, a + j * lda, &unit, x2, &unit);
    y2[j] = alpha * d + y2[j];
  }
}

template <class T, bool OddLda>
void kernel(const i64* m_, const i64* n_, const T* alpha_, const T* a, const i64* lda_, const T* x1, const T* x2,
            T* y1, T* y2) {
  const i64 m = std::max<i64>(*m_, 0), n = *n_, lda = *lda_;
  const T alpha = *alpha_;
  const i64 pa = std::min(peel<T>(a), lda), py = std::min(peel<T>(y1), m), px = std::min(peel<T>(x2), m);
  if (pa != py || py != px) return fallback(m_, n, alpha, a, lda, x1, x2, y1, y2);
  // The vector steps read column rows p .. with aligned loads; that holds for every lda >= m
  // once the peels agree. The even kernel relies on the lda class as well; given another lda it
  // takes the odd kernel's reads, which give the same values.
  const i64 p = py;
  const bool vector_rows = m - p >= sse::lanes<T>;
  if (vector_rows && addr(a + p) % 16 != 0) return fallback(m_, n, alpha, a, lda, x1, x2, y1, y2);
  constexpr i64 lda_class = 16 / sizeof(T);
  if (!OddLda && lda % lda_class != 0) return gem2v<T, true>::run(m, n, alpha, a, lda, x1, x2, y1, y2);
  gem2v<T, OddLda>::run(m, n, alpha, a, lda, x1, x2, y1, y2);
}

}  // namespace
}  // namespace vek::gemv_misc

using namespace vek::gemv_misc;

VEK_API void vek_blas_qj_dgem2vu_even(const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                                      const int64_t* lda, const double* x1, const double* x2, double* y1,
                                      double* y2) {
  kernel<double, false>(m, n, alpha, a, lda, x1, x2, y1, y2);
}
VEK_API void vek_blas_qj_dgem2vu_odd(const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                                     const int64_t* lda, const double* x1, const double* x2, double* y1, double* y2) {
  kernel<double, true>(m, n, alpha, a, lda, x1, x2, y1, y2);
}
VEK_API void vek_blas_qj_sgem2vu_even(const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                                      const int64_t* lda, const float* x1, const float* x2, float* y1, float* y2) {
  kernel<float, false>(m, n, alpha, a, lda, x1, x2, y1, y2);
}
VEK_API void vek_blas_qj_sgem2vu_odd(const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                                     const int64_t* lda, const float* x1, const float* x2, float* y1, float* y2) {
  kernel<float, true>(m, n, alpha, a, lda, x1, x2, y1, y2);
}
