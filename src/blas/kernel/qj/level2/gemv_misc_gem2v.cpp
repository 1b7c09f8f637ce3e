// Two-product drivers: y1 := alpha*A*x1 + beta*y1 and y2 := alpha*op(A)*x2 + beta*y2 with
// op(A) = A^T (real) or A^H (complex). Column j of A contributes x1(j) times the column to y1 and
// the dot product of the column with x2 to y2(j).
//
// After the quick returns and one beta step for both outputs, the real drivers take
//   - the two-product kernels (unit strides, every array at a multiple of its element size),
//   - per column one level-1 axpy and one level-1 dot (some other increment), or
//   - their own column loop when some array lies off its element size;
// the complex drivers run the level-1 calls per column, the single-complex one after handing
// problems of fewer than 200 columns to its complete routine.
#include "blas/kernel/qj/level2/gemv_misc.h"

#include "blas/kernel/qj/level2/gemv_misc_common.hpp"

namespace vek::gemv_misc {
namespace {

// The two-product kernels by value type and lda class.
template <class T>
struct gem2v_kernels;
template <>
struct gem2v_kernels<double> {
  static void run(const i64* m, const i64* n, const double* alpha, const double* a, const i64* lda,
                  const double* x1, const double* x2, double* y1, double* y2) {
    if (*lda % 2 != 0)
      vek_blas_qj_dgem2vu_odd(m, n, alpha, a, lda, x1, x2, y1, y2);
    else
      vek_blas_qj_dgem2vu_even(m, n, alpha, a, lda, x1, x2, y1, y2);
  }
};
template <>
struct gem2v_kernels<float> {
  static void run(const i64* m, const i64* n, const float* alpha, const float* a, const i64* lda, const float* x1,
                  const float* x2, float* y1, float* y2) {
    if (*lda % 4 != 0)
      vek_blas_qj_sgem2vu_odd(m, n, alpha, a, lda, x1, x2, y1, y2);
    else
      vek_blas_qj_sgem2vu_even(m, n, alpha, a, lda, x1, x2, y1, y2);
  }
};

// Column loop for arrays at any byte address. Per column the dot product keeps two partial sums:
// s starts with row 0, rows 1, 3, 5, .. add into s and rows 2, 4, .. into u, u joins s after the
// pairs, and an unpaired last row adds into s. Row 0 of y1 receives its share of the column last.
template <class T>
void misaligned_columns(i64 m, i64 n, const T* alpha, const T* a, i64 lda, const T* x1, i64 incx1, const T* x2,
                        i64 incx2, T* y1, i64 incy1, T* y2, i64 incy2) {
  const i64 x2s = start_offset(m, incx2), y1s = start_offset(m, incy1);
  i64 jx = start_offset(n, incx1), jy = start_offset(n, incy2);
  auto xa = [&](i64 r) { return load_as<T>(x2, x2s + r * incx2); };
  for (i64 j = 0; j < n; ++j, jx += incx1, jy += incy2) {
    const T al = load_as<T>(alpha);
    const T* c = a + j * lda;
    const T f = al * load_as<T>(x1, jx);
    auto y1_add = [&](i64 r, T ar) {
      const i64 k = y1s + r * incy1;
      store_as<T>(y1, k, load_as<T>(y1, k) + f * ar);
    };
    const T a0 = load_as<T>(c, 0);
    T s = xa(0) * a0, u = T(0);
    i64 r = 1;
    for (; r + 2 <= m; r += 2) {
      const T ar0 = load_as<T>(c, r), ar1 = load_as<T>(c, r + 1);
      y1_add(r, ar0);
      s = s + ar0 * xa(r);
      y1_add(r + 1, ar1);
      u = u + ar1 * xa(r + 1);
    }
    s = s + u;
    if (r < m) {
      const T ar = load_as<T>(c, r);
      y1_add(r, ar);
      s = s + ar * xa(r);
    }
    store_as<T>(y2, jy, s * al + load_as<T>(y2, jy));
    y1_add(0, a0);
  }
}

template <class T>
void gem2vu(const i64* m_, const i64* n_, const T* alpha, const T* a, const i64* lda_, const T* x1, const i64* incx1_,
            const T* x2, const i64* incx2_, const T* beta, T* y1, const i64* incy1_, T* y2, const i64* incy2_) {
  const i64 m = *m_, n = *n_;
  const T al = load_as<T>(alpha), be = load_as<T>(beta);
  // An empty or negative shape returns before either output is scaled.
  if (m <= 0 || n <= 0 || (al == T(0) && be == T(1))) return;
  const i64 incx1 = *incx1_, incx2 = *incx2_, incy1 = *incy1_, incy2 = *incy2_, lda = *lda_;

  if (be == T(0)) {
    zero_strided<T>(m, y1, incy1);
    zero_strided<T>(n, y2, incy2);
  } else if (be != T(1)) {
    blas1<T>::scal(m_, beta, y1, incy1_);
    blas1<T>::scal(n_, beta, y2, incy2_);
  }
  if (al == T(0)) return;

  constexpr std::uintptr_t es = sizeof(T);
  const bool element_aligned =
      (addr(a) | addr(x1) | addr(x2) | addr(y1) | addr(y2)) % es == 0;
  if (!element_aligned) {
    if (n < 1 || m < 1) return;
    return misaligned_columns(m, n, alpha, a, lda, x1, incx1, x2, incx2, y1, incy1, y2, incy2);
  }
  if (incx1 == 1 && incy1 == 1 && incx2 == 1 && incy2 == 1)
    return gem2v_kernels<T>::run(m_, n_, alpha, a, lda_, x1, x2, y1, y2);

  if (n < 1) return;
  const i64 unit = 1;
  i64 jx = start_offset(n, incx1), jy = start_offset(n, incy2);
  for (i64 j = 0; j < n; ++j, jx += incx1, jy += incy2) {
    const T* c = a + j * lda;
    const T f = *alpha * x1[jx];
    blas1<T>::axpy(m_, &f, c, &unit, y1, incy1_);
    const T d = blas1<T>::dot(m_, c, &unit, x2, incx2_);
    y2[jy] = d * *alpha + y2[jy];
  }
}

template <class C>
struct complete_routine {
  static constexpr bool present = false;
};
template <>
struct complete_routine<vek_complex8> {
  static constexpr bool present = true;
  static constexpr i64 below = 200;  // columns under which the complete routine takes the call
};

// y + alpha*d as the complex two-product update has always formed it, each sum in one expression
// left to right: (ar*dr - ai*di + yr, dr*ai + di*ar + yi). The imaginary part's products put d's
// parts first, an association that vek::mul does not share, and each part's last addition is y's.
template <class C>
inline C add_alpha_times(C yj, C al, C d) {
  return C{al.re * d.re - al.im * d.im + yj.re, d.re * al.im + d.im * al.re + yj.im};
}

template <class C>
void gem2vc(const i64* m_, const i64* n_, const C* alpha, const C* a, const i64* lda_, const C* x1, const i64* incx1_,
            const C* x2, const i64* incx2_, const C* beta, C* y1, const i64* incy1_, C* y2, const i64* incy2_) {
  using R = part_t<C>;
  const i64 m = *m_, n = *n_;
  const complex_t<R> be = ldc<R>(beta);
  if (m <= 0 || n <= 0 || (is_zero(ldc<R>(alpha)) && is_one(be))) return;  // no output scaled for an empty shape
  if constexpr (complete_routine<C>::present) {
    if (n < complete_routine<C>::below)
      return vek_blas_qj_cgem2vc_f(m_, n_, alpha, a, lda_, x1, incx1_, x2, incx2_, beta, y1, incy1_, y2, incy2_);
  }
  const i64 incx1 = *incx1_, incy1 = *incy1_, incy2 = *incy2_, lda = *lda_;

  if (is_zero(be)) {
    zero_strided<C>(m, y1, incy1);
    zero_strided<C>(n, y2, incy2);
  } else if (!is_one(be)) {
    blas1<C>::scal(m_, beta, y1, incy1_);
    blas1<C>::scal(n_, beta, y2, incy2_);
  }
  if (is_zero(ldc<R>(alpha))) return;
  if (n < 1) return;

  const i64 unit = 1;
  i64 jx = start_offset(n, incx1), jy = start_offset(n, incy2);
  for (i64 j = 0; j < n; ++j, jx += incx1, jy += incy2) {
    const C* c = a + j * lda;
    const C f = mul(ldc<R>(alpha), ldc<R>(x1, jx));
    blas1<C>::axpy(m_, &f, c, &unit, y1, incy1_);
    C d;
    blas1<C>::dotc(&d, m_, c, &unit, x2, incx2_);
    // alpha is read again after the calls.
    stc<R>(y2, jy, add_alpha_times(ldc<R>(y2, jy), ldc<R>(alpha), d));
  }
}

}  // namespace
}  // namespace vek::gemv_misc

using namespace vek::gemv_misc;

VEK_API void vek_blas_qj_dgem2vu(const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                                 const int64_t* lda, const double* x1, const int64_t* incx1, const double* x2,
                                 const int64_t* incx2, const double* beta, double* y1, const int64_t* incy1,
                                 double* y2, const int64_t* incy2) {
  gem2vu<double>(m, n, alpha, a, lda, x1, incx1, x2, incx2, beta, y1, incy1, y2, incy2);
}
VEK_API void vek_blas_qj_sgem2vu(const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                                 const int64_t* lda, const float* x1, const int64_t* incx1, const float* x2,
                                 const int64_t* incx2, const float* beta, float* y1, const int64_t* incy1, float* y2,
                                 const int64_t* incy2) {
  gem2vu<float>(m, n, alpha, a, lda, x1, incx1, x2, incx2, beta, y1, incy1, y2, incy2);
}
VEK_API void vek_blas_qj_cgem2vc(const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                                 const vek_complex8* a, const int64_t* lda, const vek_complex8* x1,
                                 const int64_t* incx1, const vek_complex8* x2, const int64_t* incx2,
                                 const vek_complex8* beta, vek_complex8* y1, const int64_t* incy1, vek_complex8* y2,
                                 const int64_t* incy2) {
  gem2vc<vek_complex8>(m, n, alpha, a, lda, x1, incx1, x2, incx2, beta, y1, incy1, y2, incy2);
}
VEK_API void vek_blas_qj_zgem2vc(const int64_t* m, const int64_t* n, const vek_complex16* alpha,
                                 const vek_complex16* a, const int64_t* lda, const vek_complex16* x1,
                                 const int64_t* incx1, const vek_complex16* x2, const int64_t* incx2,
                                 const vek_complex16* beta, vek_complex16* y1, const int64_t* incy1,
                                 vek_complex16* y2, const int64_t* incy2) {
  gem2vc<vek_complex16>(m, n, alpha, a, lda, x1, incx1, x2, incx2, beta, y1, incy1, y2, incy2);
}
