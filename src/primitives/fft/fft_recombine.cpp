// The recombination of real transforms, double precision: the spectrum of N = 2M real samples from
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
#include "primitives/fft/fft.h"

namespace vek::fft {
namespace {

struct twiddle_at {
  const double* table;
  bool large;
  // W(k) = (cos, -sin) for the inverse table or the large form.
  void plain(int k, double& wr, double& wi) const {
    if (!large) {
      const double* p = table + 4 * ((k - 1) / 2) + (k - 1) % 2;
      wr = p[0];
      wi = p[2];
      return;
    }
    const int m = (k - 1) / 512, r = (k - 1) % 512 + 1;
    const double* f = table + 4 * ((r - 1) / 2) + (r - 1) % 2;
    const double* c = table + 1024 + 2 * m;
    const double fr = f[0], fi = f[2], cr = c[0], ci = c[1];
    wr = cr * fr - ci * fi;
    wi = fi * cr + fr * ci;
  }
};

void real_recombine(double* z, int m, const double* table) {
  const bool large = m >= 65536;
  const twiddle_at tw{table, large};
  for (int k = 1; k <= m / 2; ++k) {
    double* a = z + 2 * k;
    double* b = z + 2 * (m - k);
    const double ar = a[0], ai = a[1], br = b[0], bi = b[1];
    double xr, xi, yr, yi;
    if (!large) {
      const double* p = table + 4 * ((k - 1) / 2) + (k - 1) % 2;
      const double c = p[0], s = p[2];
      const double dr = ar - br, si = ai + bi;
      const double pp = c * si + s * dr, q = s * si - c * dr;
      xr = br + pp;
      xi = q - bi;
      yr = ar - pp;
      yi = q - ai;
    } else {
      double wr, wi;
      tw.plain(k, wr, wi);
      const double u = 0.5 * ar + 0.5 * br, v = 0.5 * ai - 0.5 * bi;
      const double hr = 0.5 * ar - 0.5 * br, hi = 0.5 * ai + 0.5 * bi;
      const double t1 = hi * wr + hr * wi, t2 = hi * wi - hr * wr;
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

void ccs_recombine(const double* src, double* dst, int m, const double* table) {
  const twiddle_at tw{table, m >= 65536};
  for (int k = 1; k <= m / 2; ++k) {
    const double ar = src[2 * k], ai = src[2 * k + 1], br = src[2 * (m - k)], bi = src[2 * (m - k) + 1];
    double wr, wi;
    tw.plain(k, wr, wi);
    const double sr = ar + br, di = ai - bi, dr = ar - br, si = ai + bi;
    const double p = wi * dr - wr * si, q = wr * dr + wi * si;
    dst[2 * k] = sr + p;
    dst[2 * k + 1] = q + di;
    dst[2 * (m - k)] = sr - p;
    dst[2 * (m - k) + 1] = q - di;
  }
}

}  // namespace
}  // namespace vek::fft

VEK_API void zq_zors_cRealRecombine_64f(double* data, int m, int, const double* table) {
  vek::fft::real_recombine(data, m, table);
}
VEK_API void zq_zors_cCcsRecombine_64f(const double* src, double* dst, int m, int, const double* table) {
  vek::fft::ccs_recombine(src, dst, m, table);
}
