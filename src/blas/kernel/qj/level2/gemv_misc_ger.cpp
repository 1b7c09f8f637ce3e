// Rank-1 updates A := alpha*x*y^T + A and A := alpha*x*y^H + A, organised by columns: column j
// receives x times its column factor alpha*y(j) (alpha*conj(y(j)) when conjugated). The real
// updates and the complex ones with unit incx hand each column to the level-1 axpy; the complex
// ones with any other incx run their own column loop.
#include "blas/kernel/qj/level2/gemv_misc.h"

#include "blas/kernel/qj/level2/gemv_misc_common.hpp"

namespace vek::gemv_misc {
namespace {

template <class T>
void ger_real(const i64* m_, const i64* n_, const T* alpha, const T* x, const i64* incx, const T* y,
              const i64* incy_, T* a, const i64* lda_) {
  const i64 m = *m_, n = *n_;
  if (m == 0 || n == 0 || load_as<T>(alpha) == T(0)) return;
  const i64 incy = *incy_, lda = *lda_;
  i64 jy = start_offset(n, incy);
  if (n < 1) return;
  const i64 unit = 1;
  for (i64 j = 0; j < n; ++j, jy += incy) {
    // A zero element of y leaves its column unread and untouched.
    const T yj = load_as<T>(y, jy);
    if (yj == T(0)) continue;
    const T f = load_as<T>(alpha) * yj;
    blas1<T>::axpy(m_, &f, x, incx, a + j * lda, &unit);
  }
}

// col(i) += t*x(i) for i = 0 .. m-1, x walked from its strided start; m >= 1, incx != 1.
template <class R>
void column_update(i64 m, complex_t<R> t, const void* x, i64 incx, void* col);

// Single complex: aligned read-modify-writes of two elements, eight elements per step, once the
// column is at a multiple of 8 bytes and the peel has brought it to 16; x is gathered in pairs.
template <>
void column_update<float>(i64 m, complex_t<float> t, const void* x, i64 incx, void* col) {
  const char* xs = static_cast<const char*>(x) + walk(m, incx, 0) * 8;
  char* c = static_cast<char*>(col);
  const i64 xstep = incx * 8;
  auto one = [&](i64 i) { stc<float>(c, i, add(ldc<float>(c, i), mul(t, ldc<float>(xs + i * xstep)))); };
  i64 i = 0;
  const i64 p = addr(col) % 16 == 0 ? 0 : 1;
  if (incx != 0 && m >= 8 && addr(col) % 8 == 0 && m >= p + 8) {
    for (; i < p; ++i) one(i);
    const i64 end = m - (m - p) % 8;
    const sse::f4 tr = sse::splat(t.re), ti = sse::splat(t.im);
    for (; i < end; i += 8) {
      for (int v = 0; v < 8; v += 2) {
        const char* x0 = xs + (i + v) * xstep;
        const sse::f4 xv = sse::load_high_half(sse::load_pair(x0), x0 + xstep);  // movq, movhps
        float* cv = reinterpret_cast<float*>(c + (i + v) * 8);
        sse::store(cv, sse::add(sse::load(cv), mul_by_parts(xv, tr, ti)));
      }
    }
  }
  for (; i < m; ++i) one(i);
}

// Double complex: eight elements per step, then the remaining ones; every element is moved with
// unaligned accesses, so neither A nor x needs any alignment.
template <>
void column_update<double>(i64 m, complex_t<double> t, const void* x, i64 incx, void* col) {
  const char* xs = static_cast<const char*>(x) + walk(m, incx, 0) * 16;
  char* c = static_cast<char*>(col);
  const i64 xstep = incx * 16;
  const sse::d2 tr = sse::splat(t.re), ti = sse::splat(t.im);
  auto one = [&](i64 i) {
    const sse::d2 xv = sse::loadu_as<double>(xs + i * xstep);
    sse::storeu_as(c + i * 16, sse::add(sse::loadu_as<double>(c + i * 16), mul_by_parts(xv, tr, ti)));
  };
  i64 i = 0;
  for (; i + 8 <= m; i += 8)
    for (int u = 0; u < 8; ++u) one(i + u);
  for (; i < m; ++i) one(i);
}

// alpha*conj(y) as the conjugated update has always formed it: (ar*yr + ai*yi, ai*yr - ar*yi), alpha's
// part first in every product and the yi products second in both parts, an association that
// vek::mul_conj (conj(y)*alpha) does not share.
template <class C>
inline C alpha_times_conj(C al, C yj) {
  return C{al.re * yj.re + al.im * yj.im, al.im * yj.re - al.re * yj.im};
}

template <class C, bool Conj>
void ger_complex(const i64* m_, const i64* n_, const C* alpha, const C* x, const i64* incx_, const C* y,
                 const i64* incy_, C* a, const i64* lda_) {
  using R = part_t<C>;
  const i64 m = *m_, n = *n_;
  if (m == 0 || n == 0 || is_zero(ldc<R>(alpha))) return;
  const i64 incx = *incx_, incy = *incy_, lda = *lda_;
  i64 jy = start_offset(n, incy);
  if (n < 1) return;
  const i64 unit = 1;
  for (i64 j = 0; j < n; ++j, jy += incy) {
    const complex_t<R> yj = ldc<R>(y, jy);
    if (is_zero(yj)) continue;
    const complex_t<R> al = ldc<R>(alpha);
    const C t = Conj ? alpha_times_conj(al, yj) : mul(al, yj);
    C* col = a + j * lda;
    if (incx == 1) {
      blas1<C>::axpy(m_, &t, x, incx_, col, &unit);
    } else if (m >= 1) {
      column_update<R>(m, t, x, incx, col);
    }
  }
}

}  // namespace
}  // namespace vek::gemv_misc

using namespace vek::gemv_misc;

VEK_API void vek_blas_qj_dger(const int64_t* m, const int64_t* n, const double* alpha, const double* x,
                              const int64_t* incx, const double* y, const int64_t* incy, double* a,
                              const int64_t* lda) {
  ger_real<double>(m, n, alpha, x, incx, y, incy, a, lda);
}
VEK_API void vek_blas_qj_sger(const int64_t* m, const int64_t* n, const float* alpha, const float* x,
                              const int64_t* incx, const float* y, const int64_t* incy, float* a, const int64_t* lda) {
  ger_real<float>(m, n, alpha, x, incx, y, incy, a, lda);
}
VEK_API void vek_blas_qj_cgerc(const int64_t* m, const int64_t* n, const vek_complex8* alpha, const vek_complex8* x,
                               const int64_t* incx, const vek_complex8* y, const int64_t* incy, vek_complex8* a,
                               const int64_t* lda) {
  ger_complex<vek_complex8, true>(m, n, alpha, x, incx, y, incy, a, lda);
}
VEK_API void vek_blas_qj_cgeru(const int64_t* m, const int64_t* n, const vek_complex8* alpha, const vek_complex8* x,
                               const int64_t* incx, const vek_complex8* y, const int64_t* incy, vek_complex8* a,
                               const int64_t* lda) {
  ger_complex<vek_complex8, false>(m, n, alpha, x, incx, y, incy, a, lda);
}
VEK_API void vek_blas_qj_zgerc(const int64_t* m, const int64_t* n, const vek_complex16* alpha,
                               const vek_complex16* x, const int64_t* incx, const vek_complex16* y,
                               const int64_t* incy, vek_complex16* a, const int64_t* lda) {
  ger_complex<vek_complex16, true>(m, n, alpha, x, incx, y, incy, a, lda);
}
VEK_API void vek_blas_qj_zgeru(const int64_t* m, const int64_t* n, const vek_complex16* alpha,
                               const vek_complex16* x, const int64_t* incx, const vek_complex16* y,
                               const int64_t* incy, vek_complex16* a, const int64_t* lda) {
  ger_complex<vek_complex16, false>(m, n, alpha, x, incx, y, incy, a, lda);
}
