// Test support of the DFT: FFTW 3 as the oracle (opened by full path, guru plans in double and
// single precision), and the core's controls of the signal-processing primitives' allocator
// (their live blocks, a refused allocation).
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vek/core.h"
#include "vek/dft.h"

namespace dftt {

using i64 = int64_t;

// ---------------- FFTW ----------------
struct iodim {
  int n, is, os;
};

template <class R> struct fftw;
template <class R> struct fftw_api {
  using plan_fn = void* (*)(int, const iodim*, int, const iodim*, void*, void*, int, unsigned);
  using exec_fn = void (*)(void*);
  using destroy_fn = void (*)(void*);
  plan_fn plan = nullptr;
  exec_fn execute = nullptr;
  destroy_fn destroy = nullptr;
  explicit fftw_api(const char* lib, const char* prefix) {
    void* h = dlopen(lib, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      std::fprintf(stderr, "FFTW missing: %s (run tools/install-deps.sh)\n", lib);
      std::abort();
    }
    std::string p = prefix;
    plan = reinterpret_cast<plan_fn>(dlsym(h, (p + "plan_guru_dft").c_str()));
    execute = reinterpret_cast<exec_fn>(dlsym(h, (p + "execute").c_str()));
    destroy = reinterpret_cast<destroy_fn>(dlsym(h, (p + "destroy_plan").c_str()));
  }
};
inline const fftw_api<double>& fftw_d() {
  static fftw_api<double> a("/usr/lib/x86_64-linux-gnu/libfftw3.so.3", "fftw_");
  return a;
}
inline const fftw_api<float>& fftw_s() {
  static fftw_api<float> a("/usr/lib/x86_64-linux-gnu/libfftw3f.so.3", "fftwf_");
  return a;
}
template <class R> const fftw_api<R>& fftw_of() {
  if constexpr (sizeof(R) == 8) return fftw_d();
  else return fftw_s();
}

constexpr unsigned fftw_estimate = 1u << 6;
constexpr unsigned fftw_measure = 0;
constexpr unsigned fftw_no_simd = 1u << 17;

// One guru transform, out of place from in to out (FFTW_ESTIMATE; the planner may not touch the
// arrays with it). dims: innermost first is fine for FFTW (it takes any order).
template <class R>
void fftw_guru(const std::vector<iodim>& dims, const std::vector<iodim>& howmany, std::complex<R>* in,
               std::complex<R>* out, int sign) {
  const auto& f = fftw_of<R>();
  void* p = f.plan(static_cast<int>(dims.size()), dims.data(), static_cast<int>(howmany.size()), howmany.data(), in, out,
                   sign, fftw_estimate);
  if (!p) {
    std::fprintf(stderr, "FFTW refused the plan\n");
    std::abort();
  }
  f.execute(p);
  f.destroy(p);
}

// ---------------- the primitives' blocks ----------------
// The signal-processing primitives allocate through the core's zorMalloc: their records (the
// record block, its tables, nested records) are counted there, and refused there.

// FFTW's real transforms (guru r2c and c2r, any strides and batch).
template <class R> struct fftw_real {
  using plan_fn = void* (*)(int, const iodim*, int, const iodim*, void*, void*, unsigned);
  plan_fn r2c = nullptr, c2r = nullptr;
  void (*execute)(void*) = nullptr;
  void (*destroy)(void*) = nullptr;
  fftw_real() {
    const char* lib = sizeof(R) == 8 ? "/usr/lib/x86_64-linux-gnu/libfftw3.so.3" : "/usr/lib/x86_64-linux-gnu/libfftw3f.so.3";
    const std::string p = sizeof(R) == 8 ? "fftw_" : "fftwf_";
    void* h = dlopen(lib, RTLD_NOW | RTLD_LOCAL);
    if (!h) std::abort();
    r2c = reinterpret_cast<plan_fn>(dlsym(h, (p + "plan_guru_dft_r2c").c_str()));
    c2r = reinterpret_cast<plan_fn>(dlsym(h, (p + "plan_guru_dft_c2r").c_str()));
    execute = reinterpret_cast<void (*)(void*)>(dlsym(h, (p + "execute").c_str()));
    destroy = reinterpret_cast<void (*)(void*)>(dlsym(h, (p + "destroy_plan").c_str()));
  }
  void run(bool forward, const std::vector<iodim>& dims, const std::vector<iodim>& many, void* in, void* out) const {
    void* plan = (forward ? r2c : c2r)(static_cast<int>(dims.size()), dims.data(), static_cast<int>(many.size()), many.data(), in,
                                       out, fftw_estimate);
    if (!plan) {
      std::fprintf(stderr, "FFTW refused the plan\n");
      std::abort();
    }
    execute(plan);
    destroy(plan);
  }
};
template <class R> const fftw_real<R>& fftw_real_of() {
  static fftw_real<R> f;
  return f;
}

// Refuses each allocation of `call` in turn (up to `limit`): status 1 and nothing live each
// time, at least one refusal, and success once every allocation is granted.
template <class Call> void refuse_each_allocation(Call call, int limit) {
  const int64_t before = vek_core_test_live_blocks();
  int refused = 0;
  for (int nth = 1; nth <= limit; ++nth) {
    vek_core_test_fail_allocation(nth, 0);
    const int64_t st = call();
    vek_core_test_fail_allocation(0, 0);
    EXPECT_EQ(vek_core_test_live_blocks(), before);
    if (st == 0) break;
    EXPECT_EQ(st, 1) << nth;
    ++refused;
  }
  EXPECT_GE(refused, 1);
  EXPECT_EQ(call(), 0);
}

// The primitives' blocks live now beyond those live when this was made.
class PrimitiveBlocks {
 public:
  PrimitiveBlocks() : before_(vek_core_test_zor_live_blocks()) {}
  int64_t live() const { return vek_core_test_zor_live_blocks() - before_; }

 private:
  int64_t before_;
};

// The nth allocation of the primitives from now on fails with their −9 (1 = the next one); 0
// restores service.
inline void fail_primitive_allocation(int nth) { vek_core_test_zor_fail(nth, 0); }

inline bool emulated() { return std::getenv("VEK_EMULATED") != nullptr; }

// Largest |a - b| relative to the largest |b|.
template <class R>
double rel_error(const std::complex<R>* a, const std::complex<R>* b, size_t n) {
  double num = 0, den = 0;
  for (size_t i = 0; i < n; ++i) {
    num = std::max(num, static_cast<double>(std::abs(a[i] - b[i])));
    den = std::max(den, static_cast<double>(std::abs(b[i])));
  }
  return den == 0 ? num : num / den;
}

}  // namespace dftt
