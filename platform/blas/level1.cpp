// Generic level-1 dispatchers of the core. An x-entry of the kernel library works on whatever
// n elements it is handed, so a long vector is cut into contiguous runs of elements and each run
// is given to one thread; the kernel sees an ordinary strided vector starting at the run's
// lowest address.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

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

template <class T, class S>
void sliced_axpy(const char* name, int64_t n, const S* alpha, const T* x, int64_t incx, T* y, int64_t incy) {
  auto* fn = kernel<void(const int64_t*, const S*, const T*, const int64_t*, T*, const int64_t*)>(name);
  axpy_job<T, S> job{fn, n, incx, incy, alpha, x, y};
  // A zero output increment accumulates into one element: that stays on one thread.
  int threads = incy == 0 ? 1 : static_cast<int>(std::clamp<int64_t>(n / min_slice, 1, vek_thr_max_threads()));
  vek_thr_run(threads, axpy_body<T, S>, &job);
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

}  // namespace

CORE_API void vek_blas_saxpy(const int64_t* n, const float* alpha, const float* x, const int64_t* incx, float* y, const int64_t* incy) {
  if (*n > 0) sliced_axpy("vek_blas_qj_xsaxpy", *n, alpha, x, *incx, y, *incy);
}
CORE_API void vek_blas_daxpy(const int64_t* n, const double* alpha, const double* x, const int64_t* incx, double* y, const int64_t* incy) {
  if (*n > 0) sliced_axpy("vek_blas_qj_xdaxpy", *n, alpha, x, *incx, y, *incy);
}
CORE_API void vek_blas_caxpy(const int64_t* n, const vek_complex8* alpha, const vek_complex8* x, const int64_t* incx, vek_complex8* y, const int64_t* incy) {
  if (*n > 0) sliced_axpy("vek_blas_qj_xcaxpy", *n, alpha, x, *incx, y, *incy);
}
CORE_API void vek_blas_zaxpy(const int64_t* n, const vek_complex16* alpha, const vek_complex16* x, const int64_t* incx, vek_complex16* y, const int64_t* incy) {
  if (*n > 0) sliced_axpy("vek_blas_qj_xzaxpy", *n, alpha, x, *incx, y, *incy);
}
CORE_API void vek_blas_lp64_daxpy(const int32_t* n, const double* alpha, const double* x, const int32_t* incx, double* y, const int32_t* incy) {
  if (*n > 0) sliced_axpy("vek_blas_qj_xdaxpy", int64_t{*n}, alpha, x, int64_t{*incx}, y, int64_t{*incy});
}
CORE_API void vek_blas_lp64_saxpy(const int32_t* n, const float* alpha, const float* x, const int32_t* incx, float* y, const int32_t* incy) {
  if (*n > 0) sliced_axpy("vek_blas_qj_xsaxpy", int64_t{*n}, alpha, x, int64_t{*incx}, y, int64_t{*incy});
}
CORE_API void vek_blas_lp64_caxpy(const int32_t* n, const vek_complex8* alpha, const vek_complex8* x, const int32_t* incx, vek_complex8* y, const int32_t* incy) {
  if (*n > 0) sliced_axpy("vek_blas_qj_xcaxpy", int64_t{*n}, alpha, x, int64_t{*incx}, y, int64_t{*incy});
}
CORE_API void vek_blas_lp64_zaxpy(const int32_t* n, const vek_complex16* alpha, const vek_complex16* x, const int32_t* incx, vek_complex16* y, const int32_t* incy) {
  if (*n > 0) sliced_axpy("vek_blas_qj_xzaxpy", int64_t{*n}, alpha, x, int64_t{*incx}, y, int64_t{*incy});
}
CORE_API void vek_blas_dcopy(const int64_t* n, const double* x, const int64_t* incx, double* y, const int64_t* incy) {
  if (*n > 0) sliced_copy("vek_blas_qj_xdcopy", *n, x, *incx, y, *incy);
}
CORE_API void vek_blas_zcopy(const int64_t* n, const vek_complex16* x, const int64_t* incx, vek_complex16* y, const int64_t* incy) {
  if (*n > 0) sliced_copy("vek_blas_qj_xzcopy", *n, x, *incx, y, *incy);
}
