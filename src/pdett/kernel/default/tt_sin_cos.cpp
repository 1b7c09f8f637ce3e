// The sine and cosine transform kernels: one forward real DFT of length n between a pre-pass that
// folds f with the commit's tables and a post-pass that unpacks the Perm spectrum with running
// sums. Results, unscaled (the interface scales):
//   sine:   f[k] := 2 sum_{j=1}^{n-1} f_j sin(pi j k / n), k = 0 .. n-1; f[n] untouched;
//   cosine: f[k] := 2 [f_0/2 + (-1)^k f_n/2 + sum_{j=1}^{n-1} f_j cos(pi j k / n)], k = 0 .. n.
// Order of roundings: sine pre-pass s = (2 sin_j) (a + b), d = a - b, f[j] = d + s, f[n-j] = s - d;
// post-pass A = R_0 / 2, A := A + R_k. Cosine: S = f_0 - f_n, d = 2 (a - b), S := S + cos_j d,
// f[j] = (a + b) - sin_j d, f[n-j] = (a + b) + sin_j d, the double kernel walking j from n/2 down
// and the single kernel from 1 up; post-pass B := B - I_k. In place, no allocation.
// The running values A and B carry every rounding of the DFT's output across the array: the
// error of one transform grows like sqrt(n) eps, and a forward transform followed by a backward
// one concentrates it in a few entries, where it grows like n eps (about 1e-3 in single precision
// at n = 65536). The tables are exact (see tt_interface.cpp); these steps are kept until a map
// without running sums fits the one DFT of length n in place.
#include "pdett/kernel/default/trig.hpp"

namespace vek::pdett {
namespace {

template <class R> void sine_kernel(R* f, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  const i64 n = pi[0];
  f[0] = R(0);
  for (i64 j = 1; j <= n / 2; ++j) {
    const R a = f[j], b = f[n - j];
    const R s = R(2) * tables[j - 1] * (a + b);
    const R d = a - b;
    f[j] = d + s;
    f[n - j] = s - d;
  }
  if (dft_failed<R>(precision<R>::forward(handle, f), pi, tables, stat)) return;
  R acc = f[0] / R(2);
  f[0] = R(0);
  if (n % 2 == 0) {
    f[1] = acc;  // R_{n/2}, which the DFT left here, is dropped
    for (i64 k = 1; k < n / 2; ++k) {
      const R re = f[2 * k], im = f[2 * k + 1];
      f[2 * k] = -im;
      acc = acc + re;
      f[2 * k + 1] = acc;
    }
  } else {
    R re = f[1];  // R_1, read before f[1] receives R_0/2
    f[1] = acc;
    for (i64 k = 1; k <= (n - 3) / 2; ++k) {
      const R im = f[2 * k];
      const R next = f[2 * k + 1];  // R_{k+1}, read before its place is stored
      f[2 * k] = -im;
      acc = acc + re;
      f[2 * k + 1] = acc;
      re = next;
    }
    f[n - 1] = -f[n - 1];  // -I_{(n-1)/2}; R_{(n-1)/2} is dropped
  }
  *stat = 0;
  pi[6] = 0;
}

template <class R> void cosine_kernel(R* f, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  const i64 n = pi[0];
  R sum = f[0] - f[n];
  f[0] = f[0] + f[n];
  auto fold = [&](i64 j) VEK_INLINE_LAMBDA {
    const R a = f[j], b = f[n - j];
    const R d = R(2) * (a - b);
    const R c = tables[2 * (j - 1)], s = tables[2 * (j - 1) + 1];
    sum = sum + c * d;
    f[j] = (a + b) - s * d;
    f[n - j] = (a + b) + s * d;
  };
  if constexpr (precision<R>::cosine_walk == walk::downward) {
    for (i64 j = n / 2; j >= 1; --j) fold(j);
  } else {
    for (i64 j = 1; j <= n / 2; ++j) fold(j);
  }
  if (dft_failed<R>(precision<R>::forward(handle, f), pi, tables, stat)) return;
  R run = sum;
  if (n % 2 == 0) {
    f[n] = f[1];
    f[1] = sum;
    for (i64 k = 1; k < n / 2; ++k) {
      run = run - f[2 * k + 1];
      f[2 * k + 1] = run;
    }
  } else {
    for (i64 k = 1; k <= (n - 1) / 2; ++k) {
      run = run - f[2 * k];
      f[2 * k] = run;
    }
    for (i64 i = n; i >= 2; --i) f[i] = f[i - 1];
    f[1] = sum;
  }
  *stat = 0;
  pi[6] = 0;
}

}  // namespace
}  // namespace vek::pdett

VEK_TT_KERNEL(dptk_dft_sin, double, sine_kernel)
VEK_TT_KERNEL(sptk_dft_sin, float, sine_kernel)
VEK_TT_KERNEL(dptk_dft_cos, double, cosine_kernel)
VEK_TT_KERNEL(sptk_dft_cos, float, cosine_kernel)
