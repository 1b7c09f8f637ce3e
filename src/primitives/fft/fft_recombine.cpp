// The recombination of real transforms, both precisions: the spectrum of N = 2M real samples from
// the M-point complex transform of z[n] = x[2n] + i x[2n+1] (forward), and the M complex values
// whose inverse transform gives N (x[2n] + i x[2n+1]) from a Perm or CCS spectrum (inverse).
//
// For k = 1 .. M/2, A = value k, B = value M - k, both read before either is written (so the
// forward kernel works in place and the inverse one may be given the same array twice); at
// k = M/2 the mirror's value, written last, stays. Orders of rounding:
// - forward, small table (M < 65536): c = 0.5 cos, s = 0.5 - 0.5 sin; dr = Ar - Br,
//   si = Ai + Bi; P = c*si + s*dr; Q = s*si - c*dr; X[k] = (Br + P, Q - Bi),
//   X[M-k] = (Ar - P, Q - Ai);
// - forward, large table: W = coarse x fine (Wr = Cr*Fr - Ci*Fi, Wi = Fi*Cr + Fr*Ci);
//   u = 0.5 Ar + 0.5 Br, v = 0.5 Ai - 0.5 Bi, hr = 0.5 Ar - 0.5 Br, hi = 0.5 Ai + 0.5 Bi;
//   T1 = hi*Wr + hr*Wi; T2 = hi*Wi - hr*Wr; X[k] = (u + T1, T2 + v), X[M-k] = (u - T1, T2 - v);
// - inverse: sr = Ar + Br, di = Ai - Bi, dr = Ar - Br, si = Ai + Bi; P = Wi*dr - Wr*si;
//   Q = Wr*dr + Wi*si; Y[k] = (sr + P, Q + di), Y[M-k] = (sr - P, Q - di).
// The kernels touch complex positions 1 .. M-1 only (the inverse reads source reals 2 .. N-1).
#include "common/inline.hpp"
#include "common/sse.hpp"
#include "primitives/fft/fft.h"

namespace vek::fft {
namespace {

// Where a precision's tables keep W(k) = (cos, -sin) (inverse small form and both large forms) and
// the forward small coefficients (0.5 cos, 0.5 - 0.5 sin), and from which M the large forms serve.
// Double: pairs (k, k + 1), k odd, as (re k, re k+1, im k, im k+1); large: 256 fine pairs of
// r = 1..512, then coarse entries (re, im) from 1024 doubles on. Single: (re, im) per entry, the
// pairs swapped (k = 2, 1, 4, 3, ...); large: fine j = 1..1024 so swapped, coarse from entry 1024.
template <class R>
struct table_form;
template <>
struct table_form<double> {
  static constexpr int large_from = 65536, fine = 512;
  static void at(const double* t, int k, double& re, double& im) {
    const double* p = t + 4 * ((k - 1) / 2) + (k - 1) % 2;
    re = p[0];
    im = p[2];
  }
  static const double* coarse(const double* t, int m) { return t + 1024 + 2 * m; }
};
template <>
struct table_form<float> {
  static constexpr int large_from = 1 << 18, fine = 1024;
  static void at(const float* t, int k, float& re, float& im) {
    const int e = k % 2 == 0 ? k - 2 : k;
    re = t[2 * e];
    im = t[2 * e + 1];
  }
  static const float* coarse(const float* t, int m) { return t + 2 * (1024 + m); }
};

// W(k) of the large form: coarse x fine, (Cr*Fr - Ci*Fi, Fi*Cr + Fr*Ci).
template <class R>
void large_twiddle(const R* t, int k, R& wr, R& wi) {
  using F = table_form<R>;
  const int m = (k - 1) / F::fine, r = (k - 1) % F::fine + 1;
  R fr, fi;
  F::at(t, r, fr, fi);
  const R* c = F::coarse(t, m);
  const R cr = c[0], ci = c[1];
  wr = cr * fr - ci * fi;
  wi = fi * cr + fr * ci;
}

// The double small-table paths two values of k at a time, k and k + 1 in the two lanes (the
// table's pair), their mirrors M - k and M - k - 1 likewise; the same operations per lane as the
// scalar form. The mirrors are stored last, so at k + 1 = M/2 the mirror's value stays.
using sse::d2;
struct lanes2 {
  d2 re, im;
};
VEK_INLINE lanes2 load_pair(const double* p0, const double* p1) {
  const d2 a = sse::loadu(p0), b = sse::loadu(p1);
  return {sse::unpacklo(a, b), sse::unpackhi(a, b)};
}
VEK_INLINE void store_pair(double* p0, double* p1, d2 re, d2 im) {
  sse::storeu(p0, sse::unpacklo(re, im));
  sse::storeu(p1, sse::unpackhi(re, im));
}

void real_recombine_pairs(double* z, int m, const double* table) {
  for (int k = 1; k <= m / 2; k += 2, table += 4) {
    const d2 c = sse::load(table), s = sse::load(table + 2);
    const lanes2 a = load_pair(z + 2 * k, z + 2 * k + 2);
    const lanes2 b = load_pair(z + 2 * (m - k), z + 2 * (m - k - 1));
    const d2 dr = sse::sub(a.re, b.re), si = sse::add(a.im, b.im);
    const d2 p = sse::add(sse::mul(c, si), sse::mul(s, dr)), q = sse::sub(sse::mul(s, si), sse::mul(c, dr));
    store_pair(z + 2 * k, z + 2 * k + 2, sse::add(b.re, p), sse::sub(q, b.im));
    store_pair(z + 2 * (m - k), z + 2 * (m - k - 1), sse::sub(a.re, p), sse::sub(q, a.im));
  }
}

void ccs_recombine_pairs(const double* src, double* dst, int m, const double* table) {
  for (int k = 1; k <= m / 2; k += 2, table += 4) {
    const d2 wr = sse::load(table), wi = sse::load(table + 2);
    const lanes2 a = load_pair(src + 2 * k, src + 2 * k + 2);
    const lanes2 b = load_pair(src + 2 * (m - k), src + 2 * (m - k - 1));
    const d2 sr = sse::add(a.re, b.re), di = sse::sub(a.im, b.im), dr = sse::sub(a.re, b.re), si = sse::add(a.im, b.im);
    const d2 p = sse::sub(sse::mul(wi, dr), sse::mul(wr, si)), q = sse::add(sse::mul(wr, dr), sse::mul(wi, si));
    store_pair(dst + 2 * k, dst + 2 * k + 2, sse::add(sr, p), sse::add(q, di));
    store_pair(dst + 2 * (m - k), dst + 2 * (m - k - 1), sse::sub(sr, p), sse::sub(q, di));
  }
}

template <class R>
void real_recombine(R* z, int m, const R* table) {
  using F = table_form<R>;
  const bool large = m >= F::large_from;
  const R h = R(0.5);
  for (int k = 1; k <= m / 2; ++k) {
    R* a = z + 2 * k;
    R* b = z + 2 * (m - k);
    const R ar = a[0], ai = a[1], br = b[0], bi = b[1];
    R xr, xi, yr, yi;
    if (!large) {
      R c, s;
      F::at(table, k, c, s);
      const R dr = ar - br, si = ai + bi;
      const R p = c * si + s * dr, q = s * si - c * dr;
      xr = br + p;
      xi = q - bi;
      yr = ar - p;
      yi = q - ai;
    } else {
      R wr, wi;
      large_twiddle(table, k, wr, wi);
      const R u = h * ar + h * br, v = h * ai - h * bi;
      const R hr = h * ar - h * br, hi = h * ai + h * bi;
      const R t1 = hi * wr + hr * wi, t2 = hi * wi - hr * wr;
      xr = u + t1;
      xi = t2 + v;
      yr = u - t1;
      yi = t2 - v;
    }
    a[0] = xr;
    a[1] = xi;
    b[0] = yr;
    b[1] = yi;
  }
}

template <class R>
void ccs_recombine(const R* src, R* dst, int m, const R* table) {
  using F = table_form<R>;
  const bool large = m >= F::large_from;
  for (int k = 1; k <= m / 2; ++k) {
    const R ar = src[2 * k], ai = src[2 * k + 1], br = src[2 * (m - k)], bi = src[2 * (m - k) + 1];
    R wr, wi;
    if (large)
      large_twiddle(table, k, wr, wi);
    else
      F::at(table, k, wr, wi);
    const R sr = ar + br, di = ai - bi, dr = ar - br, si = ai + bi;
    const R p = wi * dr - wr * si, q = wr * dr + wi * si;
    dst[2 * k] = sr + p;
    dst[2 * k + 1] = q + di;
    dst[2 * (m - k)] = sr - p;
    dst[2 * (m - k) + 1] = q - di;
  }
}

}  // namespace
}  // namespace vek::fft

VEK_API void zq_zors_cRealRecombine_64f(double* data, int m, int, const double* table) {
  if (m < vek::fft::table_form<double>::large_from)
    vek::fft::real_recombine_pairs(data, m, table);
  else
    vek::fft::real_recombine(data, m, table);
}
VEK_API void zq_zors_cCcsRecombine_64f(const double* src, double* dst, int m, int, const double* table) {
  if (m < vek::fft::table_form<double>::large_from)
    vek::fft::ccs_recombine_pairs(src, dst, m, table);
  else
    vek::fft::ccs_recombine(src, dst, m, table);
}
VEK_API void zq_zors_cRealRecombine_32f(float* data, int m, const float* table) {
  vek::fft::real_recombine(data, m, table);
}
VEK_API void zq_zors_cCcsRecombine_32f(const float* src, float* dst, int m, const float* table) {
  vek::fft::ccs_recombine(src, dst, m, table);
}
