// The core's generic LAPACK routines that the LAPACK helper kernels call: each forwards to
// Debian's reference LAPACK in its 64-bit-integer build (LOGICAL is 8 bytes there), opened by its
// full path since the soname may be bound to any implementation by the system's alternatives; the
// reference BLAS of the same build is opened by its full path first, so that the LAPACK's own
// dependency on the soname libblas64.so.3 is met by it (the dynamic linker reuses the object
// already loaded under that soname) rather than by whatever the alternatives name.
// No call may reach the reference's error report, which stops the program: lascl's arguments are
// checked here first, and a refused call is logged through vek_serv_xerbla and returns.
#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vek/core.h"
#include "vek/lapack_core.h"

#define CORE_API extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* reference_blas = "/usr/lib/x86_64-linux-gnu/blas64/libblas64.so.3";
constexpr const char* reference_lapack = "/usr/lib/x86_64-linux-gnu/lapack64/liblapack64.so.3";

// The reference LAPACK, opened on the first call that needs it. The handle and the routines are
// kept in atomic words, not guarded statics (whose first caller makes the others wait: a child
// forked during that call would wait for ever); callers that come at the same time each open or
// look up, with the same answer (dlopen counts the second opening of a loaded library).
std::atomic<void*> lapack_handle{nullptr};

void* library() {
  if (void* h = lapack_handle.load(std::memory_order_acquire)) return h;
  if (!dlopen(reference_blas, RTLD_NOW | RTLD_LOCAL)) {
    std::fprintf(stderr, "vek core: %s\n", dlerror());
    std::abort();
  }
  void* h = dlopen(reference_lapack, RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    std::fprintf(stderr, "vek core: %s\n", dlerror());
    std::abort();
  }
  lapack_handle.store(h, std::memory_order_release);
  return h;
}

// The routine named name, found once and kept in slot.
template <class F>
F* lookup(std::atomic<void*>& slot, const char* name) {
  void* f = slot.load(std::memory_order_acquire);
  if (!f) {
    f = dlsym(library(), name);
    if (!f) {
      std::fprintf(stderr, "vek core: %s not found in %s\n", name, reference_lapack);
      std::abort();
    }
    slot.store(f, std::memory_order_release);
  }
  return reinterpret_cast<F*>(f);
}

// The reference signatures: the hidden character lengths are size_t by value.
template <class R>
using lamch_fn = R(const char*, size_t);
template <class R>
using labad_fn = void(R*, R*);
template <class R>
using lamc3_fn = R(const R*, const R*);
template <class R>
using lascl_fn = void(const char*, const int64_t*, const int64_t*, const R*, const R*, const int64_t*, const int64_t*,
                      R*, const int64_t*, int64_t*, size_t);
template <class R>
using lacpy_fn = void(const char*, const int64_t*, const int64_t*, const R*, const int64_t*, R*, const int64_t*,
                      size_t);
template <class R>
using laed6_fn = void(const int64_t*, const int64_t*, const R*, const R*, const R*, const R*, R*, int64_t*);
template <class R>
using lasd5_fn = void(const int64_t*, const R*, const R*, R*, const R*, R*, R*);
template <class T, class R>
using lassq_fn = void(const int64_t*, const T*, const int64_t*, R*, R*);

bool letter_is(const char* a, char upper) { return (*a & ~0x20) == upper; }

// The reference's checks of a general-matrix lascl, in its order; the first failing argument's
// position, or 0.
template <class R>
int64_t lascl_refusal(const char* type, const R* cfrom, const R* cto, const int64_t* m, const int64_t* n,
                      const int64_t* lda) {
  if (!letter_is(type, 'G')) return 1;
  if (*cfrom == R(0) || std::isnan(*cfrom)) return 4;
  if (std::isnan(*cto)) return 5;
  if (*m < 0) return 6;
  if (*n < 0) return 7;
  if (*lda < (*m > 1 ? *m : 1)) return 9;
  return 0;
}

template <class R>
void lascl(const char* name, const char* ref, const char* type, const int64_t* kl, const int64_t* ku, const R* cfrom,
           const R* cto, const int64_t* m, const int64_t* n, R* a, const int64_t* lda, int64_t* info) {
  if (int64_t position = lascl_refusal(type, cfrom, cto, m, n, lda)) {
    *info = -position;
    vek_serv_xerbla(name, &position, 6);
    return;
  }
  static std::atomic<void*> slot;
  auto* const f = lookup<lascl_fn<R>>(slot, ref);  // one name per R
  f(type, kl, ku, cfrom, cto, m, n, a, lda, info, 1);
}

}  // namespace

CORE_API float vek_lapack_slamch(const char* letter, int64_t length) {
  static std::atomic<void*> slot;
  auto* const f = lookup<lamch_fn<float>>(slot, "slamch_");
  return f(letter, static_cast<size_t>(length));
}
CORE_API double vek_lapack_dlamch(const char* letter, int64_t length) {
  static std::atomic<void*> slot;
  auto* const f = lookup<lamch_fn<double>>(slot, "dlamch_");
  return f(letter, static_cast<size_t>(length));
}
CORE_API void vek_lapack_slabad(float* small, float* large) {
  static std::atomic<void*> slot;
  auto* const f = lookup<labad_fn<float>>(slot, "slabad_");
  f(small, large);
}
CORE_API void vek_lapack_dlabad(double* small, double* large) {
  static std::atomic<void*> slot;
  auto* const f = lookup<labad_fn<double>>(slot, "dlabad_");
  f(small, large);
}
CORE_API float vek_lapack_slamc3(const float* a, const float* b) {
  static std::atomic<void*> slot;
  auto* const f = lookup<lamc3_fn<float>>(slot, "slamc3_");
  return f(a, b);
}
CORE_API double vek_lapack_dlamc3(const double* a, const double* b) {
  static std::atomic<void*> slot;
  auto* const f = lookup<lamc3_fn<double>>(slot, "dlamc3_");
  return f(a, b);
}
CORE_API void vek_lapack_slascl(const char* type, const int64_t* kl, const int64_t* ku, const float* cfrom,
                                const float* cto, const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                                int64_t* info, int64_t) {
  lascl("SLASCL", "slascl_", type, kl, ku, cfrom, cto, m, n, a, lda, info);
}
CORE_API void vek_lapack_dlascl(const char* type, const int64_t* kl, const int64_t* ku, const double* cfrom,
                                const double* cto, const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                                int64_t* info, int64_t) {
  lascl("DLASCL", "dlascl_", type, kl, ku, cfrom, cto, m, n, a, lda, info);
}
CORE_API void vek_lapack_slacpy(const char* uplo, const int64_t* m, const int64_t* n, const float* a,
                                const int64_t* lda, float* b, const int64_t* ldb, int64_t) {
  static std::atomic<void*> slot;
  auto* const f = lookup<lacpy_fn<float>>(slot, "slacpy_");
  f(uplo, m, n, a, lda, b, ldb, 1);
}
CORE_API void vek_lapack_dlacpy(const char* uplo, const int64_t* m, const int64_t* n, const double* a,
                                const int64_t* lda, double* b, const int64_t* ldb, int64_t) {
  static std::atomic<void*> slot;
  auto* const f = lookup<lacpy_fn<double>>(slot, "dlacpy_");
  f(uplo, m, n, a, lda, b, ldb, 1);
}
CORE_API void vek_lapack_slaed6(const int64_t* niter, const int64_t* lower, const float* rho, const float* d,
                                const float* z, const float* finit, float* tau, int64_t* info) {
  static std::atomic<void*> slot;
  auto* const f = lookup<laed6_fn<float>>(slot, "slaed6_");
  f(niter, lower, rho, d, z, finit, tau, info);
}
CORE_API void vek_lapack_dlaed6(const int64_t* niter, const int64_t* lower, const double* rho, const double* d,
                                const double* z, const double* finit, double* tau, int64_t* info) {
  static std::atomic<void*> slot;
  auto* const f = lookup<laed6_fn<double>>(slot, "dlaed6_");
  f(niter, lower, rho, d, z, finit, tau, info);
}
CORE_API void vek_lapack_slasd5(const int64_t* i, const float* d, const float* z, float* delta, const float* rho,
                                float* dsigma, float* work) {
  static std::atomic<void*> slot;
  auto* const f = lookup<lasd5_fn<float>>(slot, "slasd5_");
  f(i, d, z, delta, rho, dsigma, work);
}
CORE_API void vek_lapack_dlasd5(const int64_t* i, const double* d, const double* z, double* delta, const double* rho,
                                double* dsigma, double* work) {
  static std::atomic<void*> slot;
  auto* const f = lookup<lasd5_fn<double>>(slot, "dlasd5_");
  f(i, d, z, delta, rho, dsigma, work);
}
CORE_API void vek_lapack_slassq(const int64_t* n, const float* x, const int64_t* incx, float* scale, float* sumsq) {
  static std::atomic<void*> slot;
  auto* const f = lookup<lassq_fn<float, float>>(slot, "slassq_");
  // The pair stays as it is for an empty vector (the reference would rewrite (0, 1) as (1, 0)).
  if (*n > 0) f(n, x, incx, scale, sumsq);
}
CORE_API void vek_lapack_dlassq(const int64_t* n, const double* x, const int64_t* incx, double* scale, double* sumsq) {
  static std::atomic<void*> slot;
  auto* const f = lookup<lassq_fn<double, double>>(slot, "dlassq_");
  // The pair stays as it is for an empty vector (the reference would rewrite (0, 1) as (1, 0)).
  if (*n > 0) f(n, x, incx, scale, sumsq);
}
CORE_API void vek_lapack_classq(const int64_t* n, const vek_complex8* x, const int64_t* incx, float* scale,
                                float* sumsq) {
  static std::atomic<void*> slot;
  auto* const f = lookup<lassq_fn<vek_complex8, float>>(slot, "classq_");
  // The pair stays as it is for an empty vector (the reference would rewrite (0, 1) as (1, 0)).
  if (*n > 0) f(n, x, incx, scale, sumsq);
}
CORE_API void vek_lapack_zlassq(const int64_t* n, const vek_complex16* x, const int64_t* incx, double* scale,
                                double* sumsq) {
  static std::atomic<void*> slot;
  auto* const f = lookup<lassq_fn<vek_complex16, double>>(slot, "zlassq_");
  // The pair stays as it is for an empty vector (the reference would rewrite (0, 1) as (1, 0)).
  if (*n > 0) f(n, x, incx, scale, sumsq);
}
