// FFTW in long double as the oracle of the power-of-two FFT, opened by full path; the exact
// transforms of what an entry reads, in its output shape: interleaved or split complex, Perm
// and CCS spectra of real signals.
#pragma once

#include <dlfcn.h>
#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace fo {

using ld = long double;

struct fftwl {
  decltype(&fftwl_plan_dft_1d) plan_dft_1d;
  decltype(&fftwl_plan_dft_r2c_1d) plan_r2c;
  decltype(&fftwl_plan_dft_c2r_1d) plan_c2r;
  decltype(&fftwl_execute) execute;
  decltype(&fftwl_destroy_plan) destroy;
};

inline const fftwl& lib() {
  static const fftwl f = [] {
    void* h = dlopen("/usr/lib/x86_64-linux-gnu/libfftw3l.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      fprintf(stderr, "libfftw3l.so.3 not found: run tools/install-deps.sh\n");
      std::abort();
    }
    fftwl l;
    l.plan_dft_1d = reinterpret_cast<decltype(l.plan_dft_1d)>(dlsym(h, "fftwl_plan_dft_1d"));
    l.plan_r2c = reinterpret_cast<decltype(l.plan_r2c)>(dlsym(h, "fftwl_plan_dft_r2c_1d"));
    l.plan_c2r = reinterpret_cast<decltype(l.plan_c2r)>(dlsym(h, "fftwl_plan_dft_c2r_1d"));
    l.execute = reinterpret_cast<decltype(l.execute)>(dlsym(h, "fftwl_execute"));
    l.destroy = reinterpret_cast<decltype(l.destroy)>(dlsym(h, "fftwl_destroy_plan"));
    return l;
  }();
  return f;
}

// The complex DFT of n interleaved values (2n reals), forward or inverse, unnormalised.
inline std::vector<ld> complex_dft(const std::vector<ld>& in, bool inverse) {
  const int n = int(in.size() / 2);
  std::vector<fftwl_complex> a(n), b(n);
  for (int k = 0; k < n; ++k) a[k][0] = in[2 * k], a[k][1] = in[2 * k + 1];
  fftwl_plan p = lib().plan_dft_1d(n, a.data(), b.data(), inverse ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
  lib().execute(p);
  lib().destroy(p);
  std::vector<ld> out(2 * n);
  for (int k = 0; k < n; ++k) out[2 * k] = b[k][0], out[2 * k + 1] = b[k][1];
  return out;
}

// The Perm spectrum of n real samples.
inline std::vector<ld> real_to_perm(const std::vector<ld>& in) {
  const int n = int(in.size());
  std::vector<ld> a(in);
  std::vector<fftwl_complex> b(n / 2 + 1);
  fftwl_plan p = lib().plan_r2c(n, a.data(), b.data(), FFTW_ESTIMATE);
  lib().execute(p);
  lib().destroy(p);
  std::vector<ld> out;
  out.push_back(b[0][0]);
  if (n >= 2) out.push_back(b[n / 2][0]);
  for (int k = 1; k < n / 2; ++k) out.push_back(b[k][0]), out.push_back(b[k][1]);
  return out;
}

// The unnormalised inverse of a Perm spectrum of n reals.
inline std::vector<ld> perm_to_real(const std::vector<ld>& in) {
  const int n = int(in.size());
  if (n == 1) return in;
  std::vector<fftwl_complex> a(n / 2 + 1);
  a[0][0] = in[0], a[0][1] = 0;
  a[n / 2][0] = in[1], a[n / 2][1] = 0;
  for (int k = 1; k < n / 2; ++k) a[k][0] = in[2 * k], a[k][1] = in[2 * k + 1];
  std::vector<ld> b(n);
  fftwl_plan p = lib().plan_c2r(n, a.data(), b.data(), FFTW_ESTIMATE);
  lib().execute(p);
  lib().destroy(p);
  return b;
}

// Relative RMS error of got against ref.
template <class R>
ld rms_error(const std::vector<R>& got, const std::vector<ld>& ref) {
  ld err = 0, norm = 0;
  for (size_t k = 0; k < ref.size(); ++k) {
    err += (ld(got[k]) - ref[k]) * (ld(got[k]) - ref[k]);
    norm += ref[k] * ref[k];
  }
  return norm == 0 ? std::sqrt(err) : std::sqrt(err / norm);
}

}  // namespace fo
