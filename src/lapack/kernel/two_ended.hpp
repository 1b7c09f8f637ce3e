// Two-ended tridiagonal LU without pivoting: dttrfb (factorization), dttrsb (solves), dtsvb
// (driver).
//
// Factorization: pivots alternately from the top (1, 2, ...) and from the bottom (N, N-1, ...)
// until the meeting row C = floor(N/2) + 1, whose pivot is the last; every pivot is stored as its
// reciprocal, the multipliers are products with it. Pivot order of examination: top 1, bottom N,
// top 2, bottom N-1, ..., (even N) top C-1, then C; a zero or NaN pivot stops with INFO = its
// position. Top step i: r = 1/D(i); DL(i) = DL(i)*r; D(i) = r; D(i+1) = D(i+1) - DL(i)*DU(i).
// Bottom step k: r = 1/D(k); DL(k-1) = DL(k-1)*r; D(k) = r; D(k-1) = D(k-1) - DL(k-1)*DU(k-1).
//
// Reciprocals: real 1/p; single complex (1 + 0i)/p with the unscaled quotient in double
// (trsv_quotient.hpp); double complex s = x*x + y*y, t = 1/s, ((1*x + 0*y)*t, (0*x - 1*y)*t), all in
// the 80-bit format, each part rounded once. Complex products (ar*br - ai*bi, ar*bi + ai*br), every
// product rounded before it is subtracted.
//
// Solves (positions from 1, h = floor(N/2)): no transpose in the interleaved order (both ends at
// once toward the meeting row, then outward) or the sweep order (top elimination, one upward pass,
// bottom back substitution); they differ only on row C for even N, where the interleaved order
// subtracts the bottom term first. NRHS = 1 and remainder groups of 1 to 3 columns take the
// interleaved order, groups of eight and remainder groups of 4 to 7 the sweep order. Transposed
// (and, complex, conjugate-transposed) solves go column by column.
//
// The driver's inline pass for one right-hand side performs the factorization's and the
// interleaved solve's operations on every entry in the same order, so it agrees with them bit for
// bit.
#pragma once

#include <cmath>
#include <limits>

#include "blas/kernel/qj/level2/trsv_quotient.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/vek_types.hpp"

namespace vek::lapack {

// ---- pivots ----

VEK_INLINE bool rejected(float p) { return p == 0 || std::isnan(p); }
VEK_INLINE bool rejected(double p) { return p == 0 || std::isnan(p); }
template <class C, std::enable_if_t<is_complex_v<C>, int> = 0>
VEK_INLINE bool rejected(C p) {
  return (p.re == 0 && p.im == 0) || std::isnan(p.re) || std::isnan(p.im);
}

VEK_INLINE float reciprocal(float p) { return 1.0f / p; }
VEK_INLINE double reciprocal(double p) { return 1.0 / p; }
VEK_INLINE vek_complex8 reciprocal(vek_complex8 p) { return quotient(vek_complex8{1.0f, 0.0f}, p); }
VEK_INLINE vek_complex16 reciprocal(vek_complex16 p) {
  const long double x = p.re, y = p.im;
  const long double t = 1.0L / (x * x + y * y);
  // The zero terms are evaluated as written: they set the sign of a zero part and turn an
  // infinite part into NaN.
  long double re = (1.0L * x + 0.0L * y) * t, im = (0.0L * x - 1.0L * y) * t;
  asm("" : "+m"(re), "+m"(im));
  return vek_complex16{static_cast<double>(re), static_cast<double>(im)};
}

// ---- factorization ----

template <class T>
VEK_INLINE bool top_step(i64 i, T* dl, T* d, const T* du, i64* info) {  // i counts from 0
  if (rejected(d[i])) {
    *info = i + 1;
    return false;
  }
  const T r = reciprocal(d[i]);
  dl[i] = mul(dl[i], r);
  d[i] = r;
  d[i + 1] = sub(d[i + 1], mul(dl[i], du[i]));
  return true;
}

template <class T>
VEK_INLINE bool bottom_step(i64 k, T* dl, T* d, const T* du, i64* info) {  // k counts from 0
  if (rejected(d[k])) {
    *info = k + 1;
    return false;
  }
  const T r = reciprocal(d[k]);
  dl[k - 1] = mul(dl[k - 1], r);
  d[k] = r;
  d[k - 1] = sub(d[k - 1], mul(dl[k - 1], du[k - 1]));
  return true;
}

template <class T>
void dttrfb(const i64* n_, T* dl, T* d, const T* du, i64* info) {
  const i64 n = *n_;
  *info = 0;
  if (n <= 0) return;
  const i64 h = (n - 1) / 2, c = n - h;  // c: the meeting row, from 1
  for (i64 j = 0; j < h; ++j) {
    if (!top_step(j, dl, d, du, info)) return;
    if (!bottom_step(n - 1 - j, dl, d, du, info)) return;
  }
  if (n % 2 == 0 && !top_step(h, dl, d, du, info)) return;
  if (rejected(d[c - 1])) {
    *info = c;
    return;
  }
  d[c - 1] = reciprocal(d[c - 1]);
}

// ---- solves ----

// The three row operations on column entries, over the K columns of a group.
template <int K, class T>
struct group {
  T* col[K];

  // b(i) := b(i) - c*b(s)
  VEK_INLINE void update(i64 i, T c, i64 s) {
    for (int k = 0; k < K; ++k) col[k][i] = sub(col[k][i], mul(c, col[k][s]));
  }
  // b(i) := b(i)*r
  VEK_INLINE void scale(i64 i, T r) {
    for (int k = 0; k < K; ++k) col[k][i] = mul(col[k][i], r);
  }
  // b(i) := (b(i) - c*b(s))*r
  VEK_INLINE void update_scale(i64 i, T c, i64 s, T r) {
    for (int k = 0; k < K; ++k) col[k][i] = mul(sub(col[k][i], mul(c, col[k][s])), r);
  }
};

// Indices below count from 0: row p (from 1) is p - 1.
template <int K, class T>
void interleaved(group<K, T>& g, i64 n, const T* dl, const T* d, const T* du) {
  const i64 h = n / 2;
  for (i64 j = 1; j <= h; ++j) {
    g.update(j, dl[j - 1], j - 1);
    g.scale(n - j, d[n - j]);
    g.update(n - j - 1, du[n - j - 1], n - j);
  }
  g.scale(n - h - 1, d[n - h - 1]);
  for (i64 j = 1; j <= n - h - 1; ++j) {
    g.update(h + j, dl[h + j - 1], h + j - 1);
    const i64 i = n - h - j;
    g.update_scale(i - 1, du[i - 1], i, d[i - 1]);
  }
}

template <int K, class T>
void sweeps(group<K, T>& g, i64 n, const T* dl, const T* d, const T* du) {
  const i64 h = n / 2;
  for (i64 j = 1; j <= h; ++j) g.update(j, dl[j - 1], j - 1);
  g.scale(n - 1, d[n - 1]);
  for (i64 k = n; k >= 2; --k) g.update_scale(k - 2, du[k - 2], k - 1, d[k - 2]);
  for (i64 k = h + 1; k <= n - 1; ++k) g.update(k, dl[k - 1], k - 1);
}

template <int K, class T>
void solve_group(T* b, i64 ldb, i64 n, const T* dl, const T* d, const T* du) {
  group<K, T> g;
  for (int k = 0; k < K; ++k) g.col[k] = b + k * ldb;
  if constexpr (K <= 3)
    interleaved(g, n, dl, d, du);
  else
    sweeps(g, n, dl, d, du);
}

template <class T>
void solve_remainder(i64 r, T* b, i64 ldb, i64 n, const T* dl, const T* d, const T* du) {
  switch (r) {
    case 1: return solve_group<1>(b, ldb, n, dl, d, du);
    case 2: return solve_group<2>(b, ldb, n, dl, d, du);
    case 3: return solve_group<3>(b, ldb, n, dl, d, du);
    case 4: return solve_group<4>(b, ldb, n, dl, d, du);
    case 5: return solve_group<5>(b, ldb, n, dl, d, du);
    case 6: return solve_group<6>(b, ldb, n, dl, d, du);
    case 7: return solve_group<7>(b, ldb, n, dl, d, du);
    default: return;
  }
}

// One column of the transposed solve; Conj conjugates every factor value.
template <bool Conj, class T>
void transposed(T* b, i64 n, const T* dl, const T* d, const T* du) {
  const i64 h = n / 2;
  const auto f = [](T v) VEK_INLINE_LAMBDA { return conj_if<Conj>(v); };
  for (i64 k = n; k >= h + 2; --k) b[k - 2] = sub(b[k - 2], mul(f(du[k - 2]), b[k - 1]));
  b[0] = mul(b[0], f(d[0]));
  for (i64 i = 2; i <= n; ++i) b[i - 1] = mul(sub(b[i - 1], mul(f(dl[i - 2]), b[i - 2])), f(d[i - 1]));
  for (i64 i = h; i >= 1; --i) b[i - 1] = sub(b[i - 1], mul(f(du[i - 1]), b[i]));
}

template <class T>
void dttrsb(const char* trans, const i64* n_, const i64* nrhs_, const T* dl, const T* d, const T* du, T* b,
            const i64* ldb_, i64* info) {
  *info = 0;
  const i64 n = *n_, nrhs = *nrhs_, ldb = *ldb_;
  if (n < 1 || nrhs <= 0) return;
  if (opt::letter_is(trans, 'N')) {
    if (nrhs == 1) return solve_group<1>(b, ldb, n, dl, d, du);
    const i64 q = nrhs / 8;
    for (i64 g = 0; g < q; ++g) solve_group<8>(b + 8 * g * ldb, ldb, n, dl, d, du);
    return solve_remainder(nrhs - 8 * q, b + 8 * q * ldb, ldb, n, dl, d, du);
  }
  const bool conj = opt::letter_is(trans, 'C') && is_complex_v<T>;
  if (!opt::letter_is(trans, 'T') && !opt::letter_is(trans, 'C')) return;
  for (i64 j = 0; j < nrhs; ++j) {
    if (conj)
      transposed<true>(b + j * ldb, n, dl, d, du);
    else
      transposed<false>(b + j * ldb, n, dl, d, du);
  }
}

// ---- driver ----

// The inline pass for one right-hand side b (indices from 0 below; positions in comments from 1).
template <class T>
void dtsvb_single(i64 n, T* dl, T* d, const T* du, T* b, i64* info) {
  const i64 h = (n - 1) / 2, c = n - h;
  const auto top = [&](i64 j) VEK_INLINE_LAMBDA {  // pivot j + 1
    if (rejected(d[j])) {
      *info = j + 1;
      return false;
    }
    const T r = reciprocal(d[j]);
    const T m = mul(dl[j], r);
    d[j + 1] = sub(d[j + 1], mul(du[j], m));
    b[j + 1] = sub(b[j + 1], mul(b[j], m));
    d[j] = r;
    dl[j] = m;
    return true;
  };
  for (i64 j = 0; j < h; ++j) {
    if (!top(j)) return;
    const i64 k = n - 1 - j;  // pivot k + 1
    if (rejected(d[k])) {
      *info = k + 1;
      return;
    }
    const T r = reciprocal(d[k]);
    const T m = mul(dl[k - 1], r);
    const T s = mul(b[k], r);
    d[k - 1] = sub(d[k - 1], mul(m, du[k - 1]));
    b[k - 1] = sub(b[k - 1], mul(du[k - 1], s));
    d[k] = r;
    b[k] = s;
    dl[k - 1] = m;
  }
  if (n % 2 == 0 && !top(h)) return;
  if (rejected(d[c - 1])) {
    *info = c;
    return;
  }
  const T r = reciprocal(d[c - 1]);
  b[c - 1] = mul(b[c - 1], r);
  *info = 0;
  d[c - 1] = r;
  if (n % 2 == 0) b[c - 2] = mul(sub(b[c - 2], mul(b[c - 1], du[c - 2])), d[c - 2]);
  for (i64 t = 1; t <= h; ++t) {
    b[c + t - 1] = sub(b[c + t - 1], mul(b[c + t - 2], dl[c + t - 2]));
    const i64 i = h + 1 - t;
    b[i - 1] = mul(sub(b[i - 1], mul(b[i], du[i - 1])), d[i - 1]);
  }
}

template <class T>
void dtsvb(const i64* n, const i64* nrhs, T* dl, T* d, const T* du, T* b, const i64* ldb, i64* info) {
  *info = 0;
  if (*n <= 0 || *nrhs == 0) return;
  if (*nrhs == 1) return dtsvb_single(*n, dl, d, du, b, info);
  dttrfb(n, dl, d, du, info);
  if (*info > 0) return;
  dttrsb("No transpose", n, nrhs, dl, d, du, b, ldb, info);
}

}  // namespace vek::lapack
