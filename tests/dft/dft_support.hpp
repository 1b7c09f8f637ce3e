// Test support of the DFT: FFTW 3 as the oracle (opened by full path, guru plans in double and
// single precision), and a model of the signal-processing primitives' DFT for the bridge to
// find when the kernel library carries none (a long-double direct DFT, radix 2 for powers of
// two), with a failure switch and a live count of its records.
#pragma once

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// ---------------- model of the primitives' DFT ----------------
struct model_spec {
  int kind;  // 1 interleaved, 2 split, 3 out of order interleaved
  int n;
  int flag;
  int single;
  std::vector<std::complex<long double>> root;  // exp(-2 pi i k / n)
};

inline std::atomic<int64_t>& model_live() {
  static std::atomic<int64_t> v{0};
  return v;
}
// The nth record creation from now fails with -9 (1 = the next); 0 for none.
inline std::atomic<int64_t>& model_fail_at() {
  static std::atomic<int64_t> v{0};
  return v;
}
inline std::atomic<int64_t>& model_fail_transform() {
  static std::atomic<int64_t> v{0};
  return v;
}

// Mixed-radix decimation in time on the record's roots (the smallest prime factor first), a
// direct sum for prime lengths; long double throughout.
inline void model_recurse(const model_spec* s, const std::complex<long double>* x, int64_t stride, int n,
                          std::complex<long double>* y, bool forward) {
  using cld = std::complex<long double>;
  if (n == 1) {
    y[0] = x[0];
    return;
  }
  const int64_t step = s->n / n;  // W_n^q = root[q * step]
  auto w = [&](int64_t q) {
    const cld r = s->root[(q % n) * step];
    return forward ? r : std::conj(r);
  };
  int p = n;
  for (int d = 2; static_cast<int64_t>(d) * d <= n; ++d)
    if (n % d == 0) {
      p = d;
      break;
    }
  const int m = n / p;
  std::vector<cld> sub(static_cast<size_t>(n));
  if (p == n) {
    for (int j = 0; j < n; ++j) sub[j] = x[j * stride];
  } else {
    for (int r = 0; r < p; ++r) model_recurse(s, x + r * stride, stride * p, m, sub.data() + r * m, forward);
  }
  for (int k = 0; k < n; ++k) {
    long double ar = 0, ai = 0;
    for (int r = 0; r < p; ++r) {
      const cld v = sub[static_cast<size_t>(r) * m + (p == n ? 0 : k % m)];
      const cld t = p == n ? w(static_cast<int64_t>(r) * k) : w(static_cast<int64_t>(r) * k);
      ar += v.real() * t.real() - v.imag() * t.imag();
      ai += v.real() * t.imag() + v.imag() * t.real();
    }
    y[k] = {ar, ai};
  }
}

inline void model_transform(const model_spec* s, std::complex<long double>* x, bool forward) {
  const int n = s->n;
  std::vector<std::complex<long double>> y(n);
  model_recurse(s, x, 1, n, y.data(), forward);
  long double scale = 1;
  if (s->flag == 4) scale = 1 / std::sqrt(static_cast<long double>(n));
  if ((s->flag == 1 && forward) || (s->flag == 2 && !forward)) scale = 1.0L / n;
  for (int i = 0; i < n; ++i) x[i] = y[i] * scale;
}

inline int32_t model_init(void** out, int32_t n, int32_t flag, int32_t, int kind, int single) {
  if (n < 1) return -6;
  if (flag != 1 && flag != 2 && flag != 4 && flag != 8) return -16;
  const int64_t at = model_fail_at().load();
  if (at > 0) {
    model_fail_at().store(at - 1);
    if (at == 1) return -9;
  }
  auto* s = new model_spec{kind, n, flag, single, {}};
  s->root.resize(n);
  const long double pi = 3.14159265358979323846264338327950288L;
  for (int k = 0; k < n; ++k) s->root[k] = std::polar(1.0L, -2 * pi * k / n);
  *out = s;
  ++model_live();
  return 0;
}
inline int32_t model_free(void* p) {
  if (!p) return -8;
  delete static_cast<model_spec*>(p);
  --model_live();
  return 0;
}
inline int32_t model_size(const void* p, int32_t* bytes) {
  const auto* s = static_cast<const model_spec*>(p);
  *bytes = s->n <= 16 ? 0 : 8 * s->n;
  return 0;
}
template <class R, bool Forward> int32_t model_cc(const void* src, void* dst, const void* spec, void*) {
  const auto* s = static_cast<const model_spec*>(spec);
  if (model_fail_transform().load() != 0) return -8;
  std::vector<std::complex<long double>> x(s->n);
  const R* in = static_cast<const R*>(src);
  for (int i = 0; i < s->n; ++i) x[i] = {in[2 * i], in[2 * i + 1]};
  model_transform(s, x.data(), Forward);
  R* out = static_cast<R*>(dst);
  for (int i = 0; i < s->n; ++i) out[2 * i] = static_cast<R>(x[i].real()), out[2 * i + 1] = static_cast<R>(x[i].imag());
  return 0;
}
template <class R, bool Forward>
int32_t model_split(const R* sre, const R* sim, R* dre, R* dim, const void* spec, void*) {
  const auto* s = static_cast<const model_spec*>(spec);
  if (model_fail_transform().load() != 0) return -8;
  std::vector<std::complex<long double>> x(s->n);
  for (int i = 0; i < s->n; ++i) x[i] = {sre[i], sim[i]};
  model_transform(s, x.data(), Forward);
  for (int i = 0; i < s->n; ++i) dre[i] = static_cast<R>(x[i].real()), dim[i] = static_cast<R>(x[i].imag());
  return 0;
}

// Real records: the complex model of the real input, written in (or read from) one layout.
enum class layout { ccs, pack, perm };
template <class R, layout L> int32_t model_r2c(const void* src, void* dst, const void* spec, void*) {
  const auto* s = static_cast<const model_spec*>(spec);
  const int n = s->n;
  std::vector<std::complex<long double>> x(n);
  for (int i = 0; i < n; ++i) x[i] = static_cast<const R*>(src)[i];
  model_transform(s, x.data(), true);
  R* o = static_cast<R*>(dst);
  const int h = n / 2;
  if (L == layout::ccs) {
    for (int k = 0; k <= h; ++k) o[2 * k] = static_cast<R>(x[k].real()), o[2 * k + 1] = static_cast<R>(k == 0 || 2 * k == n ? 0 : x[k].imag());
    return 0;
  }
  o[0] = static_cast<R>(x[0].real());
  const int pairs = (n - 1) / 2;
  const int first = (L == layout::perm && n % 2 == 0) ? 2 : 1;
  for (int k = 1; k <= pairs; ++k) o[first + 2 * (k - 1)] = static_cast<R>(x[k].real()), o[first + 2 * (k - 1) + 1] = static_cast<R>(x[k].imag());
  if (n % 2 == 0 && n > 1) o[L == layout::perm ? 1 : n - 1] = static_cast<R>(x[h].real());
  return 0;
}
template <class R, layout L> int32_t model_c2r(const void* src, void* dst, const void* spec, void*) {
  const auto* s = static_cast<const model_spec*>(spec);
  const int n = s->n;
  const R* in = static_cast<const R*>(src);
  std::vector<std::complex<long double>> X(n);
  const int h = n / 2;
  if (L == layout::ccs) {
    for (int k = 0; k <= h; ++k) X[k] = {in[2 * k], in[2 * k + 1]};
  } else {
    X[0] = in[0];
    const int pairs = (n - 1) / 2;
    const int first = (L == layout::perm && n % 2 == 0) ? 2 : 1;
    for (int k = 1; k <= pairs; ++k) X[k] = {in[first + 2 * (k - 1)], in[first + 2 * (k - 1) + 1]};
    if (n % 2 == 0 && n > 1) X[h] = in[L == layout::perm ? 1 : n - 1];
  }
  for (int k = 1; k < n - h; ++k) X[n - k] = std::conj(X[k]);
  model_transform(s, X.data(), false);
  for (int i = 0; i < n; ++i) static_cast<R*>(dst)[i] = static_cast<R>(X[i].real());
  return 0;
}

// Registers the model under the primitives' names (the bridge uses it only when the library has
// no primitives of its own).
inline void install_model() {
  static bool done = false;
  if (done) return;
  done = true;
  auto reg = [](const char* name, auto fn) { vek_core_test_set_dft_primitive(name, reinterpret_cast<void*>(fn)); };
  using init = int32_t (*)(void**, int32_t, int32_t, int32_t);
  reg("zq_zorsDFTInitAlloc_C_64fc", static_cast<init>([](void** o, int32_t n, int32_t f, int32_t p) { return model_init(o, n, f, p, 1, 0); }));
  reg("zq_zorsDFTInitAlloc_C_32fc", static_cast<init>([](void** o, int32_t n, int32_t f, int32_t p) { return model_init(o, n, f, p, 1, 1); }));
  reg("zq_zorsDFTInitAlloc_C_64f", static_cast<init>([](void** o, int32_t n, int32_t f, int32_t p) { return model_init(o, n, f, p, 2, 0); }));
  reg("zq_zorsDFTInitAlloc_C_32f", static_cast<init>([](void** o, int32_t n, int32_t f, int32_t p) { return model_init(o, n, f, p, 2, 1); }));
  reg("zq_zorsDFTOutOrdInitAlloc_C_64fc", static_cast<init>([](void** o, int32_t n, int32_t f, int32_t p) { return model_init(o, n, f, p, 3, 0); }));
  reg("zq_zorsDFTOutOrdInitAlloc_C_32fc", static_cast<init>([](void** o, int32_t n, int32_t f, int32_t p) { return model_init(o, n, f, p, 3, 1); }));
  for (const char* n : {"zq_zorsDFTGetBufSize_C_64fc", "zq_zorsDFTGetBufSize_C_32fc", "zq_zorsDFTGetBufSize_C_64f",
                        "zq_zorsDFTGetBufSize_C_32f", "zq_zorsDFTOutOrdGetBufSize_C_64fc", "zq_zorsDFTOutOrdGetBufSize_C_32fc"})
    reg(n, model_size);
  for (const char* n : {"zq_zorsDFTFree_C_64fc", "zq_zorsDFTFree_C_32fc", "zq_zorsDFTFree_C_64f", "zq_zorsDFTFree_C_32f",
                        "zq_zorsDFTOutOrdFree_C_64fc", "zq_zorsDFTOutOrdFree_C_32fc", "zq_zorsDFTFree_R_64f", "zq_zorsDFTFree_R_32f"})
    reg(n, model_free);
  reg("zq_zorsDFTInitAlloc_R_64f", static_cast<init>([](void** o, int32_t n, int32_t f, int32_t p) { return model_init(o, n, f, p, 4, 0); }));
  reg("zq_zorsDFTInitAlloc_R_32f", static_cast<init>([](void** o, int32_t n, int32_t f, int32_t p) { return model_init(o, n, f, p, 4, 1); }));
  reg("zq_zorsDFTGetBufSize_R_64f", model_size);
  reg("zq_zorsDFTGetBufSize_R_32f", model_size);
  reg("zq_zorsDFTFwd_RToCCS_64f", model_r2c<double, layout::ccs>);
  reg("zq_zorsDFTFwd_RToPack_64f", model_r2c<double, layout::pack>);
  reg("zq_zorsDFTFwd_RToPerm_64f", model_r2c<double, layout::perm>);
  reg("zq_zorsDFTInv_CCSToR_64f", model_c2r<double, layout::ccs>);
  reg("zq_zorsDFTInv_PermToR_64f", model_c2r<double, layout::perm>);
  reg("zq_zorsDFTFwd_RToCCS_32f", model_r2c<float, layout::ccs>);
  reg("zq_zorsDFTFwd_RToPack_32f", model_r2c<float, layout::pack>);
  reg("zq_zorsDFTFwd_RToPerm_32f", model_r2c<float, layout::perm>);
  reg("zq_zorsDFTInv_CCSToR_32f", model_c2r<float, layout::ccs>);
  reg("zq_zorsDFTInv_PermToR_32f", model_c2r<float, layout::perm>);
  reg("zq_zorsDFTFwd_CToC_64fc", model_cc<double, true>);
  reg("zq_zorsDFTInv_CToC_64fc", model_cc<double, false>);
  reg("zq_zorsDFTFwd_CToC_32fc", model_cc<float, true>);
  reg("zq_zorsDFTInv_CToC_32fc", model_cc<float, false>);
  reg("zq_zorsDFTOutOrdFwd_CToC_64fc", model_cc<double, true>);
  reg("zq_zorsDFTOutOrdInv_CToC_64fc", model_cc<double, false>);
  reg("zq_zorsDFTOutOrdFwd_CToC_32fc", model_cc<float, true>);
  reg("zq_zorsDFTOutOrdInv_CToC_32fc", model_cc<float, false>);
  reg("zq_zorsDFTFwd_CToC_64f", model_split<double, true>);
  reg("zq_zorsDFTInv_CToC_64f", model_split<double, false>);
  reg("zq_zorsDFTFwd_CToC_32f", model_split<float, true>);
  reg("zq_zorsDFTInv_CToC_32f", model_split<float, false>);
}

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
