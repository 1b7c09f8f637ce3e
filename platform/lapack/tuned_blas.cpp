// The core's generic BLAS entries that only the processor-tuned LAPACK helper kernels call:
// cgerc, cdotc and zdotc run the loaded library's kernels; ssyr and zher are plain loops in the
// reference routines' order. Every entry reads only the first letter of an option, ignoring case,
// and does nothing when an order is 0 or less. The calls of these entries and of the scal family
// and dger are counted per entry name, so that tests see which path of a helper ran.
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lapack/kernel/tuned/tuned_core.h"
#include "vek/core.h"
#include "vek/lapack_core.h"

#define CORE_API extern "C" __attribute__((visibility("default")))

namespace {

// The counted entries, by the name after vek_blas_.
constexpr const char* counted_entries[] = {"sscal", "dscal", "csscal", "zdscal", "dger",
                                           "cgerc", "cdotc", "zdotc",  "ssyr",   "zher"};
constexpr int entry_count = sizeof counted_entries / sizeof counted_entries[0];
std::atomic<int64_t> entry_calls[entry_count];

// entry with or without the prefix vek_blas_.
int entry_index(const char* entry) {
  if (std::strncmp(entry, "vek_blas_", 9) == 0) entry += 9;
  for (int i = 0; i < entry_count; ++i)
    if (std::strcmp(counted_entries[i], entry) == 0) return i;
  return -1;
}

template <class F>
F* kernel(const char* name) {
  auto* f = reinterpret_cast<F*>(vek_core_kernel(name));
  if (!f) {
    std::fprintf(stderr, "vek core: kernel %s not found: %s\n", name, vek_core_last_error());
    std::abort();
  }
  return f;
}

bool is_upper(const char* uplo) { return std::toupper(static_cast<unsigned char>(*uplo)) == 'U'; }

template <class T>
using dotc_fn = void(T*, const int64_t*, const T*, const int64_t*, const T*, const int64_t*);

template <class T>
void dotc(const char* kernel_name, T* result, const int64_t* n, const T* x, const int64_t* incx, const T* y,
          const int64_t* incy) {
  if (*n <= 0) {
    *result = T{0, 0};
    return;
  }
  kernel<dotc_fn<T>>(kernel_name)(result, n, x, incx, y, incy);
}

// Element k of a strided vector, as the reference routines walk it.
template <class T>
const T& at(const T* x, int64_t n, int64_t inc, int64_t k) {
  return x[(inc < 0 ? (1 - n) * inc : 0) + k * inc];
}

}  // namespace

extern "C" __attribute__((visibility("hidden"))) void vek_core_count_entry(const char* entry) {
  int i = entry_index(entry);
  if (i >= 0) entry_calls[i].fetch_add(1);
}

CORE_API int64_t vek_core_test_entry_calls(const char* entry) {
  int i = entry_index(entry);
  return i < 0 ? -1 : entry_calls[i].load();
}

CORE_API void vek_blas_cgerc(const int64_t* m, const int64_t* n, const vek_complex8* alpha, const vek_complex8* x,
                             const int64_t* incx, const vek_complex8* y, const int64_t* incy, vek_complex8* a,
                             const int64_t* lda) {
  vek_core_count_entry("cgerc");
  if (*m <= 0 || *n <= 0) return;
  kernel<void(const int64_t*, const int64_t*, const vek_complex8*, const vek_complex8*, const int64_t*,
              const vek_complex8*, const int64_t*, vek_complex8*, const int64_t*)>("vek_blas_qj_cgerc")(m, n, alpha, x,
                                                                                                        incx, y, incy,
                                                                                                        a, lda);
}

CORE_API void vek_blas_cdotc(vek_complex8* result, const int64_t* n, const vek_complex8* x, const int64_t* incx,
                             const vek_complex8* y, const int64_t* incy) {
  vek_core_count_entry("cdotc");
  dotc("vek_blas_qj_xcdotc", result, n, x, incx, y, incy);
}

CORE_API void vek_blas_zdotc(vek_complex16* result, const int64_t* n, const vek_complex16* x, const int64_t* incx,
                             const vek_complex16* y, const int64_t* incy) {
  vek_core_count_entry("zdotc");
  dotc("vek_blas_qj_zdotc", result, n, x, incx, y, incy);
}

// A := alpha*x*x^T + A on one triangle, column by column: temp = alpha*x(j), then
// A(i, j) += x(i)*temp, as the reference SSYR does (zero x(j) skipped like there).
CORE_API void vek_blas_ssyr(const char* uplo, const int64_t* n, const float* alpha, const float* x, const int64_t* incx,
                            float* a, const int64_t* lda, size_t) {
  vek_core_count_entry("ssyr");
  const int64_t nn = *n, inc = *incx, ld = *lda;
  if (nn <= 0 || *alpha == 0.0f) return;
  const bool upper = is_upper(uplo);
  for (int64_t j = 0; j < nn; ++j) {
    const float xj = at(x, nn, inc, j);
    if (xj == 0.0f) continue;
    const float temp = *alpha * xj;
    const int64_t lo = upper ? 0 : j, hi = upper ? j : nn - 1;
    for (int64_t i = lo; i <= hi; ++i) a[i + j * ld] += at(x, nn, inc, i) * temp;
  }
}

// A := alpha*x*x^H + A on one triangle, Hermitian, alpha real: temp = alpha*conj(x(j)), then
// A(i, j) += x(i)*temp off the diagonal and A(j, j) := Re A(j, j) + Re(x(j)*temp), as the
// reference ZHER does.
CORE_API void vek_blas_zher(const char* uplo, const int64_t* n, const double* alpha, const vek_complex16* x,
                            const int64_t* incx, vek_complex16* a, const int64_t* lda, size_t) {
  vek_core_count_entry("zher");
  const int64_t nn = *n, inc = *incx, ld = *lda;
  if (nn <= 0 || *alpha == 0.0) return;
  const bool upper = is_upper(uplo);
  for (int64_t j = 0; j < nn; ++j) {
    const vek_complex16 xj = at(x, nn, inc, j);
    vek_complex16& d = a[j + j * ld];
    if (xj.re == 0.0 && xj.im == 0.0) {
      d.im = 0.0;
      continue;
    }
    const vek_complex16 t{*alpha * xj.re, *alpha * -xj.im};
    const int64_t lo = upper ? 0 : j + 1, hi = upper ? j - 1 : nn - 1;
    for (int64_t i = lo; i <= hi; ++i) {
      const vek_complex16 xi = at(x, nn, inc, i);
      vek_complex16& e = a[i + j * ld];
      e.re += xi.re * t.re - xi.im * t.im;
      e.im += xi.re * t.im + xi.im * t.re;
    }
    d.re += xj.re * t.re - xj.im * t.im;
    d.im = 0.0;
  }
}
