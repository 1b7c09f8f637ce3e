// STREAM-style bandwidth sweeps: plain SSE2 loops with ordinary (write-allocating) loads and
// stores over arrays of doubles, the yardstick that the kernels' bandwidth is measured against.
//
// Besides the classic STREAM copy (c = a) and triad (a = b + s*c), each access pattern of the
// level-1 kernels has a sweep of its own, so that a kernel is compared with a loop that moves the
// same streams the same way: an in-place update (scal, axpy) costs no extra write-allocate
// traffic, a copy into a separate array does, and a read-only reduction has no store at all.
// The loops are written with intrinsics so that the compiler neither vectorises them differently
// nor replaces the copy by a call to memcpy (which would use non-temporal stores for large sizes).
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace bw {

using i64 = std::int64_t;

// How a level-1 kernel touches memory; every pattern is a sweep below.
enum class Pattern {
  read1,   // one array read (asum, nrm2, iamax)
  read2,   // two arrays read (dot)
  copy,    // one array read, another written without being read (copy)
  scale,   // one array read and written in place (scal)
  update,  // one array read, another read and written in place (axpy, axpby)
  swap,    // two arrays read and both written in place (swap, rot)
};

inline const char* name(Pattern p) {
  switch (p) {
    case Pattern::read1: return "read1";
    case Pattern::read2: return "read2";
    case Pattern::copy: return "copy";
    case Pattern::scale: return "scale";
    case Pattern::update: return "update";
    case Pattern::swap: return "swap";
  }
  return "?";
}

// Array sweeps per call: the compulsory traffic in units of one array's bytes.
inline int sweeps(Pattern p) {
  switch (p) {
    case Pattern::read1: return 1;
    case Pattern::read2: case Pattern::copy: case Pattern::scale: return 2;
    case Pattern::update: return 3;
    case Pattern::swap: return 4;
  }
  return 0;
}

// Each sweep walks m doubles, 8 per step in four registers of two lanes (four independent
// accumulators in the reductions keep the adds off the critical path), then the last m mod 8
// one at a time.

inline double read1(const double* a, i64 m) {
  __m128d s0 = _mm_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
  i64 i = 0;
  for (; i + 8 <= m; i += 8) {
    s0 = _mm_add_pd(s0, _mm_loadu_pd(a + i));
    s1 = _mm_add_pd(s1, _mm_loadu_pd(a + i + 2));
    s2 = _mm_add_pd(s2, _mm_loadu_pd(a + i + 4));
    s3 = _mm_add_pd(s3, _mm_loadu_pd(a + i + 6));
  }
  __m128d s = _mm_add_pd(_mm_add_pd(s0, s1), _mm_add_pd(s2, s3));
  double r = _mm_cvtsd_f64(s) + _mm_cvtsd_f64(_mm_unpackhi_pd(s, s));
  for (; i < m; ++i) r += a[i];
  return r;
}

inline double read2(const double* a, const double* b, i64 m) {
  __m128d s0 = _mm_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
  i64 i = 0;
  for (; i + 8 <= m; i += 8) {
    s0 = _mm_add_pd(s0, _mm_mul_pd(_mm_loadu_pd(a + i), _mm_loadu_pd(b + i)));
    s1 = _mm_add_pd(s1, _mm_mul_pd(_mm_loadu_pd(a + i + 2), _mm_loadu_pd(b + i + 2)));
    s2 = _mm_add_pd(s2, _mm_mul_pd(_mm_loadu_pd(a + i + 4), _mm_loadu_pd(b + i + 4)));
    s3 = _mm_add_pd(s3, _mm_mul_pd(_mm_loadu_pd(a + i + 6), _mm_loadu_pd(b + i + 6)));
  }
  __m128d s = _mm_add_pd(_mm_add_pd(s0, s1), _mm_add_pd(s2, s3));
  double r = _mm_cvtsd_f64(s) + _mm_cvtsd_f64(_mm_unpackhi_pd(s, s));
  for (; i < m; ++i) r += a[i] * b[i];
  return r;
}

// b := a
inline void copy(const double* a, double* b, i64 m) {
  i64 i = 0;
  for (; i + 8 <= m; i += 8) {
    __m128d v0 = _mm_loadu_pd(a + i), v1 = _mm_loadu_pd(a + i + 2);
    __m128d v2 = _mm_loadu_pd(a + i + 4), v3 = _mm_loadu_pd(a + i + 6);
    _mm_storeu_pd(b + i, v0);
    _mm_storeu_pd(b + i + 2, v1);
    _mm_storeu_pd(b + i + 4, v2);
    _mm_storeu_pd(b + i + 6, v3);
  }
  for (; i < m; ++i) b[i] = a[i];
}

// a := s*a
inline void scale(double s, double* a, i64 m) {
  const __m128d vs = _mm_set1_pd(s);
  i64 i = 0;
  for (; i + 8 <= m; i += 8) {
    __m128d v0 = _mm_mul_pd(vs, _mm_loadu_pd(a + i)), v1 = _mm_mul_pd(vs, _mm_loadu_pd(a + i + 2));
    __m128d v2 = _mm_mul_pd(vs, _mm_loadu_pd(a + i + 4)), v3 = _mm_mul_pd(vs, _mm_loadu_pd(a + i + 6));
    _mm_storeu_pd(a + i, v0);
    _mm_storeu_pd(a + i + 2, v1);
    _mm_storeu_pd(a + i + 4, v2);
    _mm_storeu_pd(a + i + 6, v3);
  }
  for (; i < m; ++i) a[i] = s * a[i];
}

// b := b + s*a
inline void update(double s, const double* a, double* b, i64 m) {
  const __m128d vs = _mm_set1_pd(s);
  i64 i = 0;
  for (; i + 8 <= m; i += 8) {
    for (int k = 0; k < 8; k += 2) {
      __m128d v = _mm_add_pd(_mm_loadu_pd(b + i + k), _mm_mul_pd(vs, _mm_loadu_pd(a + i + k)));
      _mm_storeu_pd(b + i + k, v);
    }
  }
  for (; i < m; ++i) b[i] = b[i] + s * a[i];
}

// a, b := b, a
inline void swap(double* a, double* b, i64 m) {
  i64 i = 0;
  for (; i + 8 <= m; i += 8) {
    for (int k = 0; k < 8; k += 2) {
      __m128d va = _mm_loadu_pd(a + i + k), vb = _mm_loadu_pd(b + i + k);
      _mm_storeu_pd(a + i + k, vb);
      _mm_storeu_pd(b + i + k, va);
    }
  }
  for (; i < m; ++i) {
    double t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

// Classic STREAM triad, a := b + s*c, three separate arrays (the store to a write-allocates).
inline void triad(double* a, const double* b, const double* c, double s, i64 m) {
  const __m128d vs = _mm_set1_pd(s);
  i64 i = 0;
  for (; i + 8 <= m; i += 8) {
    for (int k = 0; k < 8; k += 2)
      _mm_storeu_pd(a + i + k, _mm_add_pd(_mm_loadu_pd(b + i + k), _mm_mul_pd(vs, _mm_loadu_pd(c + i + k))));
  }
  for (; i < m; ++i) a[i] = b[i] + s * c[i];
}

}  // namespace bw
