// What the arbitrary-length DFT tests share: FFTW in long double as the oracle (opened with dlopen
// by its full path), normwise error measures, the records' layout and the library's entries.
#pragma once

#include <dlfcn.h>
#include <fftw3.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "primitives/dft/dft_entries.h"
#include "primitives/dft/dft_outord.h"
#include "primitives/dft/dft_spec.hpp"
#include "primitives/fft/fft.h"
#include "vek_test.hpp"

// A static member alias() returning the library's entry name.
#define DT_ENTRY(alias, name) \
  static auto alias() { return VEK_FN(name); }

namespace dt {

using lcx = std::complex<long double>;
using vek::dft::dft_spec;
using vek::dft::dft_stage;

// FFTW's long double build, opened by its full path.
class Fftwl {
 public:
  static const Fftwl& get() {
    static Fftwl f;
    return f;
  }
  // X[k] = Σ x[j]·exp(sign·2πi·jk/n), sign −1 forward.
  std::vector<lcx> dft(const std::vector<lcx>& x, int sign) const {
    const int n = static_cast<int>(x.size());
    auto* a = static_cast<fftwl_complex*>(malloc_(sizeof(fftwl_complex) * n));
    auto* b = static_cast<fftwl_complex*>(malloc_(sizeof(fftwl_complex) * n));
    for (int i = 0; i < n; ++i) {
      a[i][0] = x[i].real();
      a[i][1] = x[i].imag();
    }
    fftwl_plan p = plan_(n, a, b, sign < 0 ? FFTW_FORWARD : FFTW_BACKWARD, FFTW_ESTIMATE);
    execute_(p);
    destroy_(p);
    std::vector<lcx> y(n);
    for (int i = 0; i < n; ++i) y[i] = lcx(b[i][0], b[i][1]);
    free_(a);
    free_(b);
    return y;
  }

 private:
  Fftwl() {
    h_ = dlopen("/usr/lib/x86_64-linux-gnu/libfftw3l.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!h_) {
      std::fprintf(stderr, "FFTW (long double) not found: run tools/install-deps.sh\n");
      std::abort();
    }
    plan_ = reinterpret_cast<decltype(plan_)>(dlsym(h_, "fftwl_plan_dft_1d"));
    execute_ = reinterpret_cast<decltype(execute_)>(dlsym(h_, "fftwl_execute"));
    destroy_ = reinterpret_cast<decltype(destroy_)>(dlsym(h_, "fftwl_destroy_plan"));
    malloc_ = reinterpret_cast<decltype(malloc_)>(dlsym(h_, "fftwl_malloc"));
    free_ = reinterpret_cast<decltype(free_)>(dlsym(h_, "fftwl_free"));
  }
  void* h_;
  decltype(&fftwl_plan_dft_1d) plan_;
  decltype(&fftwl_execute) execute_;
  decltype(&fftwl_destroy_plan) destroy_;
  decltype(&fftwl_malloc) malloc_;
  decltype(&fftwl_free) free_;
};

inline std::vector<lcx> dft(const std::vector<lcx>& x, int sign) { return Fftwl::get().dft(x, sign); }

// The real DFT of x as complex values.
template <class R>
std::vector<lcx> real_dft(const R* x, int n) {
  std::vector<lcx> v(n);
  for (int i = 0; i < n; ++i) v[i] = lcx(x[i], 0);
  return dft(v, -1);
}

// ||y − ref|| / ||ref|| over complex values.
template <class Get>
long double rel_error(const std::vector<lcx>& ref, Get y) {
  long double num = 0, den = 0;
  for (size_t i = 0; i < ref.size(); ++i) {
    num += std::norm(y(static_cast<int>(i)) - ref[i]);
    den += std::norm(ref[i]);
  }
  return den == 0 ? std::sqrt(num) : std::sqrt(num / den);
}

// The bound: a few eps·log2 N.
template <class R>
long double bound(int n, double factor = 8) {
  return factor * std::numeric_limits<R>::epsilon() * (std::log2(static_cast<double>(n)) + 1);
}

template <class R>
std::vector<lcx> widen(const vek::complex_t<R>* x, int n) {
  std::vector<lcx> v(n);
  for (int i = 0; i < n; ++i) v[i] = lcx(x[i].re, x[i].im);
  return v;
}

// X_k (0 ≤ k ≤ n/2) read from a spectrum in the Perm layout of n reals.
template <class R>
lcx perm_value(const R* y, int n, int k) {
  if (k == 0) return {y[0], 0};
  if (n % 2 == 0 && 2 * k == n) return {y[1], 0};
  const int p = (n % 2 ? 1 : 2) + 2 * (k - 1);
  return {y[p], y[p + 1]};
}

// ||y − want|| / ||want|| over reals.
template <class Get>
long double real_rel_error(const std::vector<long double>& want, Get y) {
  long double num = 0, den = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    const long double d = y(static_cast<int>(i)) - want[i];
    num += d * d;
    den += want[i] * want[i];
  }
  return den == 0 ? std::sqrt(num) : std::sqrt(num / den);
}

// n·x, widened.
template <class R>
std::vector<long double> times_n(const R* x, int n, long double factor = 1) {
  std::vector<long double> v(n);
  for (int i = 0; i < n; ++i) v[i] = (long double)x[i] * n * factor;
  return v;
}

// Bytes equal.
template <class T>
bool same(const T* a, const T* b, size_t n) {
  return std::memcmp(a, b, n * sizeof(T)) == 0;
}

// Whether the emulated run is on (representative sizes only).
inline bool emulated() { return std::getenv("VEK_EMULATED") != nullptr; }

// Whether the long sweeps shrink to representatives: under the emulated processor and in the
// sanitizer build.
inline bool representatives_only() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#else
  return emulated();
#endif
}

}  // namespace dt
