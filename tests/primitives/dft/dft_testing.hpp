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

// The records' public operations of one precision.
template <class R>
struct record_ops;
template <>
struct record_ops<double> {
  DT_ENTRY(init_c, zq_zorsDFTInitAlloc_C_64fc)
  DT_ENTRY(init_cr, zq_zorsDFTInitAlloc_C_64f)
  DT_ENTRY(init_r, zq_zorsDFTInitAlloc_R_64f)
  DT_ENTRY(init_o, zq_zorsDFTOutOrdInitAlloc_C_64fc)
  DT_ENTRY(size_c, zq_zorsDFTGetBufSize_C_64fc)
  DT_ENTRY(size_cr, zq_zorsDFTGetBufSize_C_64f)
  DT_ENTRY(size_r, zq_zorsDFTGetBufSize_R_64f)
  DT_ENTRY(size_o, zq_zorsDFTOutOrdGetBufSize_C_64fc)
  DT_ENTRY(free_c, zq_zorsDFTFree_C_64fc)
  DT_ENTRY(free_cr, zq_zorsDFTFree_C_64f)
  DT_ENTRY(free_r, zq_zorsDFTFree_R_64f)
  DT_ENTRY(free_o, zq_zorsDFTOutOrdFree_C_64fc)
  DT_ENTRY(fwd_c, zq_zorsDFTFwd_CToC_64fc)
  DT_ENTRY(inv_c, zq_zorsDFTInv_CToC_64fc)
  DT_ENTRY(fwd_o, zq_zorsDFTOutOrdFwd_CToC_64fc)
  DT_ENTRY(inv_o, zq_zorsDFTOutOrdInv_CToC_64fc)
  DT_ENTRY(fwd_cr, zq_zorsDFTFwd_CToC_64f)
  DT_ENTRY(inv_cr, zq_zorsDFTInv_CToC_64f)
  DT_ENTRY(fwd_perm, zq_zorsDFTFwd_RToPerm_64f)
  DT_ENTRY(fwd_pack, zq_zorsDFTFwd_RToPack_64f)
  DT_ENTRY(fwd_ccs, zq_zorsDFTFwd_RToCCS_64f)
  DT_ENTRY(inv_perm, zq_zorsDFTInv_PermToR_64f)
  DT_ENTRY(inv_pack, zq_zorsDFTInv_PackToR_64f)
  DT_ENTRY(inv_ccs, zq_zorsDFTInv_CCSToR_64f)
  DT_ENTRY(fft_size_c, zq_zorsFFTGetBufSize_C_64fc)
  DT_ENTRY(fft_size_cr, zq_zorsFFTGetBufSize_C_64f)
  DT_ENTRY(fft_size_r, zq_zorsFFTGetBufSize_R_64f)
  static constexpr int kc = 16, kcr = 17, kr = 18, ko = 1129136459, direct_max = 90;
};
template <>
struct record_ops<float> {
  DT_ENTRY(init_c, zq_zorsDFTInitAlloc_C_32fc)
  DT_ENTRY(init_cr, zq_zorsDFTInitAlloc_C_32f)
  DT_ENTRY(init_r, zq_zorsDFTInitAlloc_R_32f)
  DT_ENTRY(init_o, zq_zorsDFTOutOrdInitAlloc_C_32fc)
  DT_ENTRY(size_c, zq_zorsDFTGetBufSize_C_32fc)
  DT_ENTRY(size_cr, zq_zorsDFTGetBufSize_C_32f)
  DT_ENTRY(size_r, zq_zorsDFTGetBufSize_R_32f)
  DT_ENTRY(size_o, zq_zorsDFTOutOrdGetBufSize_C_32fc)
  DT_ENTRY(free_c, zq_zorsDFTFree_C_32fc)
  DT_ENTRY(free_cr, zq_zorsDFTFree_C_32f)
  DT_ENTRY(free_r, zq_zorsDFTFree_R_32f)
  DT_ENTRY(free_o, zq_zorsDFTOutOrdFree_C_32fc)
  DT_ENTRY(fwd_c, zq_zorsDFTFwd_CToC_32fc)
  DT_ENTRY(inv_c, zq_zorsDFTInv_CToC_32fc)
  DT_ENTRY(fwd_o, zq_zorsDFTOutOrdFwd_CToC_32fc)
  DT_ENTRY(inv_o, zq_zorsDFTOutOrdInv_CToC_32fc)
  DT_ENTRY(fwd_cr, zq_zorsDFTFwd_CToC_32f)
  DT_ENTRY(inv_cr, zq_zorsDFTInv_CToC_32f)
  DT_ENTRY(fwd_perm, zq_zorsDFTFwd_RToPerm_32f)
  DT_ENTRY(fwd_pack, zq_zorsDFTFwd_RToPack_32f)
  DT_ENTRY(fwd_ccs, zq_zorsDFTFwd_RToCCS_32f)
  DT_ENTRY(inv_perm, zq_zorsDFTInv_PermToR_32f)
  DT_ENTRY(inv_pack, zq_zorsDFTInv_PackToR_32f)
  DT_ENTRY(inv_ccs, zq_zorsDFTInv_CCSToR_32f)
  DT_ENTRY(fft_size_c, zq_zorsFFTGetBufSize_C_32fc)
  DT_ENTRY(fft_size_cr, zq_zorsFFTGetBufSize_C_32f)
  DT_ENTRY(fft_size_r, zq_zorsFFTGetBufSize_R_32f)
  static constexpr int kc = 13, kcr = 14, kr = 15, ko = 1129136458, direct_max = 50;
};

// Clears an injected allocation failure on every path out of a test.
struct ZorGuard {
  ~ZorGuard() { vek_core_test_zor_fail(0, 0); }
};

// Builds a record of n points with allocation k failing, for k = 1, 2, … until the builder stops
// answering −9; every −9 leaves *out untouched and nothing live. Returns the final status (the
// record released when 0) and counts the failures.
template <class Init, class Release>
int fail_each_allocation(Init init, Release release, int n, int* failures) {
  const int64_t live = vek_core_test_zor_live_blocks();
  *failures = 0;
  for (int k = 1; k < 200; ++k) {
    void* rec = reinterpret_cast<void*>(3);
    vek_core_test_zor_fail(k, 0);
    const int st = init(&rec, n, 1, 0);
    vek_core_test_zor_fail(0, 0);
    if (st == -9) {
      ++*failures;
      EXPECT_EQ(rec, reinterpret_cast<void*>(3));
      EXPECT_EQ(vek_core_test_zor_live_blocks(), live) << n << " k " << k;
      continue;
    }
    if (st == 0) EXPECT_EQ(release(rec), 0);
    EXPECT_EQ(vek_core_test_zor_live_blocks(), live) << n;
    return st;
  }
  return -99;
}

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
