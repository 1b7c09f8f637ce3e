// Generic level-1 dispatchers of the core. An x-entry of the kernel library works on whatever
// n elements it is handed, so a long vector is cut into contiguous runs of elements and each run
// is given to one thread; the kernel sees an ordinary strided vector starting at the run's
// lowest address.
//
// axpy computes y := alpha*x + y on every call, alpha = 0 included (0*inf and 0*NaN give NaN, and
// -0 + 0*x gives +0, as the plain formula does): the real forms with the loop below, each element
// fl(fl(alpha*x) + y); the complex forms through the library's `_a` kernels, which have no quick
// return either. The sparse skyline kernels rely on this.
//
// The dots run on the caller's thread in one piece (a split would change the order of the sums):
// the real ones return the library's x?dot, the complex unconjugated ones write the library's
// ?dotu through the result pointer. The 32-bit forms widen their integers and call the same
// routine as the 64-bit forms, so both give the same bits.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vek/blas.h"
#include "vek/core.h"

#define CORE_API extern "C" __attribute__((visibility("default")))

namespace {

constexpr int64_t min_slice = 2048;

template <class F>
F* kernel(const char* name) {
  auto* f = reinterpret_cast<F*>(vek_core_kernel(name));
  if (!f) {
    std::fprintf(stderr, "vek core: kernel %s not found: %s\n", name, vek_core_last_error());
    std::abort();
  }
  return f;
}

// Address of the lowest element of the run [lo, hi) of an n-element strided vector.
template <class T>
T* run_base(T* v, int64_t n, int64_t inc, int64_t lo, int64_t hi) {
  return inc >= 0 ? v + lo * inc : v + (hi - n) * inc;
}

template <class T, class S>
struct axpy_job {
  void (*fn)(const int64_t*, const S*, const T*, const int64_t*, T*, const int64_t*);
  int64_t n, incx, incy;
  const S* alpha;
  const T* x;
  T* y;
};

template <class T, class S>
void axpy_body(void* arg, int t, int nt) {
  auto* j = static_cast<axpy_job<T, S>*>(arg);
  int64_t lo = j->n * t / nt, hi = j->n * (t + 1) / nt;
  int64_t m = hi - lo;
  if (m <= 0) return;
  j->fn(&m, j->alpha, run_base(j->x, j->n, j->incx, lo, hi), &j->incx, run_base(j->y, j->n, j->incy, lo, hi), &j->incy);
}

template <class T>
struct copy_job {
  void (*fn)(const int64_t*, const T*, const int64_t*, T*, const int64_t*);
  int64_t n, incx, incy;
  const T* x;
  T* y;
};

template <class T>
void copy_body(void* arg, int t, int nt) {
  auto* j = static_cast<copy_job<T>*>(arg);
  int64_t lo = j->n * t / nt, hi = j->n * (t + 1) / nt;
  int64_t m = hi - lo;
  if (m <= 0) return;
  j->fn(&m, run_base(j->x, j->n, j->incx, lo, hi), &j->incx, run_base(j->y, j->n, j->incy, lo, hi), &j->incy);
}

template <class T>
void sliced_copy(const char* name, int64_t n, const T* x, int64_t incx, T* y, int64_t incy) {
  auto* fn = kernel<void(const int64_t*, const T*, const int64_t*, T*, const int64_t*)>(name);
  copy_job<T> job{fn, n, incx, incy, x, y};
  int threads = incy == 0 ? 1 : static_cast<int>(std::clamp<int64_t>(n / min_slice, 1, vek_thr_max_threads()));
  vek_thr_run(threads, copy_body<T>, &job);
}

// y := alpha*x + y element by element, without a quick return; the signature of the library's
// axpy kernels, so that the sliced driver runs it like them.
template <class T>
void plain_axpy(const int64_t* n, const T* alpha, const T* x, const int64_t* incx, T* y, const int64_t* incy) {
  // Elements are read and written through memcpy: callers may pass arrays at any byte address.
  auto ld = [](const T* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  auto st = [](T* p, T v) { std::memcpy(p, &v, sizeof v); };
  const T a = ld(alpha);
  const int64_t count = *n, ix = *incx, iy = *incy;
  if (ix == 1 && iy == 1) {
    for (int64_t k = 0; k < count; ++k) st(y + k, a * ld(x + k) + ld(y + k));
    return;
  }
  const T* xp = ix >= 0 ? x : x + (1 - count) * ix;
  T* yp = iy >= 0 ? y : y + (1 - count) * iy;
  for (int64_t k = 0; k < count; ++k) st(yp + k * iy, a * ld(xp + k * ix) + ld(yp + k * iy));
}

// A zero output increment accumulates into one element: that stays on one thread.
template <class T, class S>
void sliced_axpy(void (*fn)(const int64_t*, const S*, const T*, const int64_t*, T*, const int64_t*), int64_t n,
                 const S* alpha, const T* x, int64_t incx, T* y, int64_t incy) {
  axpy_job<T, S> job{fn, n, incx, incy, alpha, x, y};
  // Fewer than two slices' worth stays on the caller's thread without asking for the thread count
  // (the sparse kernels make one short call per profile).
  int threads = incy == 0 || n < 2 * min_slice
                    ? 1
                    : static_cast<int>(std::clamp<int64_t>(n / min_slice, 1, vek_thr_max_threads()));
  vek_thr_run(threads, axpy_body<T, S>, &job);
}

// The library is loaded once and never unloaded, so the routines below that the sparse kernels
// call once per profile look their kernel up once, kept in an atomic word (not a guarded static,
// whose first caller makes the others wait: a child forked during that call would wait for ever;
// callers at the same time each look up, with the same answer).
template <class F>
F* kept_kernel(std::atomic<void*>& slot, const char* name) {
  void* f = slot.load(std::memory_order_acquire);
  if (!f) {
    f = reinterpret_cast<void*>(kernel<F>(name));
    slot.store(f, std::memory_order_release);
  }
  return reinterpret_cast<F*>(f);
}

// The complex axpy kernels without the quick return for alpha = 0.
template <class C>
using axpy_fn = void(const int64_t*, const C*, const C*, const int64_t*, C*, const int64_t*);
axpy_fn<vek_complex8>* axpy_a_c() {
  static std::atomic<void*> slot;
  axpy_fn<vek_complex8>* const f = kept_kernel<axpy_fn<vek_complex8>>(slot, "vek_blas_qj_xcaxpy_a");
  return f;
}
axpy_fn<vek_complex16>* axpy_a_z() {
  static std::atomic<void*> slot;
  axpy_fn<vek_complex16>* const f = kept_kernel<axpy_fn<vek_complex16>>(slot, "vek_blas_qj_xzaxpy_a");
  return f;
}

// The library's x?dot and ?dotu of the value type.
template <class T>
using dot_fn = T(const int64_t*, const T*, const int64_t*, const T*, const int64_t*);
template <class C>
using dotu_fn = void(C*, const int64_t*, const C*, const int64_t*, const C*, const int64_t*);

template <class T>
T whole_dot(int64_t n, const T* x, int64_t incx, const T* y, int64_t incy) {
  static std::atomic<void*> slot;
  dot_fn<T>* const f = kept_kernel<dot_fn<T>>(slot, sizeof(T) == 4 ? "vek_blas_qj_xsdot" : "vek_blas_qj_xddot");
  return f(&n, x, &incx, y, &incy);
}
template <class C>
void whole_dotu(C* result, int64_t n, const C* x, int64_t incx, const C* y, int64_t incy) {
  static std::atomic<void*> slot;
  dotu_fn<C>* const f = kept_kernel<dotu_fn<C>>(slot, sizeof(C) == 8 ? "vek_blas_qj_cdotu" : "vek_blas_qj_zdotu");
  f(result, &n, x, &incx, y, &incy);
}

}  // namespace

CORE_API void vek_blas_saxpy(const int64_t* n, const float* alpha, const float* x, const int64_t* incx, float* y, const int64_t* incy) {
  if (*n > 0) sliced_axpy(plain_axpy<float>, *n, alpha, x, *incx, y, *incy);
}
CORE_API void vek_blas_daxpy(const int64_t* n, const double* alpha, const double* x, const int64_t* incx, double* y, const int64_t* incy) {
  if (*n > 0) sliced_axpy(plain_axpy<double>, *n, alpha, x, *incx, y, *incy);
}
CORE_API void vek_blas_caxpy(const int64_t* n, const vek_complex8* alpha, const vek_complex8* x, const int64_t* incx, vek_complex8* y, const int64_t* incy) {
  if (*n > 0) sliced_axpy(axpy_a_c(), *n, alpha, x, *incx, y, *incy);
}
CORE_API void vek_blas_zaxpy(const int64_t* n, const vek_complex16* alpha, const vek_complex16* x, const int64_t* incx, vek_complex16* y, const int64_t* incy) {
  if (*n > 0) sliced_axpy(axpy_a_z(), *n, alpha, x, *incx, y, *incy);
}
CORE_API void vek_blas_lp64_daxpy(const int32_t* n, const double* alpha, const double* x, const int32_t* incx, double* y, const int32_t* incy) {
  if (*n > 0) sliced_axpy(plain_axpy<double>, int64_t{*n}, alpha, x, int64_t{*incx}, y, int64_t{*incy});
}
CORE_API void vek_blas_lp64_saxpy(const int32_t* n, const float* alpha, const float* x, const int32_t* incx, float* y, const int32_t* incy) {
  if (*n > 0) sliced_axpy(plain_axpy<float>, int64_t{*n}, alpha, x, int64_t{*incx}, y, int64_t{*incy});
}
CORE_API void vek_blas_lp64_caxpy(const int32_t* n, const vek_complex8* alpha, const vek_complex8* x, const int32_t* incx, vek_complex8* y, const int32_t* incy) {
  if (*n > 0) sliced_axpy(axpy_a_c(), int64_t{*n}, alpha, x, int64_t{*incx}, y, int64_t{*incy});
}
CORE_API void vek_blas_lp64_zaxpy(const int32_t* n, const vek_complex16* alpha, const vek_complex16* x, const int32_t* incx, vek_complex16* y, const int32_t* incy) {
  if (*n > 0) sliced_axpy(axpy_a_z(), int64_t{*n}, alpha, x, int64_t{*incx}, y, int64_t{*incy});
}
CORE_API void vek_blas_dcopy(const int64_t* n, const double* x, const int64_t* incx, double* y, const int64_t* incy) {
  if (*n > 0) sliced_copy("vek_blas_qj_xdcopy", *n, x, *incx, y, *incy);
}
CORE_API void vek_blas_zcopy(const int64_t* n, const vek_complex16* x, const int64_t* incx, vek_complex16* y, const int64_t* incy) {
  if (*n > 0) sliced_copy("vek_blas_qj_xzcopy", *n, x, *incx, y, *incy);
}

CORE_API float vek_blas_sdot(const int64_t* n, const float* x, const int64_t* incx, const float* y, const int64_t* incy) {
  return whole_dot(*n, x, *incx, y, *incy);
}
CORE_API double vek_blas_ddot(const int64_t* n, const double* x, const int64_t* incx, const double* y, const int64_t* incy) {
  return whole_dot(*n, x, *incx, y, *incy);
}
CORE_API float vek_blas_lp64_sdot(const int32_t* n, const float* x, const int32_t* incx, const float* y, const int32_t* incy) {
  return whole_dot(int64_t{*n}, x, int64_t{*incx}, y, int64_t{*incy});
}
CORE_API double vek_blas_lp64_ddot(const int32_t* n, const double* x, const int32_t* incx, const double* y, const int32_t* incy) {
  return whole_dot(int64_t{*n}, x, int64_t{*incx}, y, int64_t{*incy});
}
CORE_API void vek_blas_lp64_cdotu(vek_complex8* result, const int32_t* n, const vek_complex8* x, const int32_t* incx, const vek_complex8* y, const int32_t* incy) {
  whole_dotu(result, int64_t{*n}, x, int64_t{*incx}, y, int64_t{*incy});
}
CORE_API void vek_blas_lp64_zdotu(vek_complex16* result, const int32_t* n, const vek_complex16* x, const int32_t* incx, const vek_complex16* y, const int32_t* incy) {
  whole_dotu(result, int64_t{*n}, x, int64_t{*incx}, y, int64_t{*incy});
}
