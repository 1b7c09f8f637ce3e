// Real matrix times complex vectors: y := alpha*op(A)*x + beta*y with A real and op(A) = A or A^T.
// Since A is real, alpha*op(A)*x = op(A)*Re(alpha*x) + i*op(A)*Im(alpha*x): after the beta step
// the driver splits alpha*x and y into real and imaginary arrays, runs the real gemv of its
// precision on each pair (alpha = beta = 1, unit strides) and merges the results back into y.
// Problems with fewer than 4 rows or columns, and calls whose work buffers cannot be had, take
// the direct routine, which needs no buffers.
#include "blas/kernel/qj/level2/gemv_misc.h"

#include "blas/kernel/qj/level2/gemv_misc_common.hpp"
#include "blas/kernel/qj/level2/gemv_real.h"
#include "common/serv.h"

namespace vek::gemv_misc {
namespace {

template <class R>
struct real_by_complex {
  using C = complex_t<R>;
  static constexpr i64 es = 2 * sizeof(R);  // bytes of one complex element

  // ---- split copies ----
  // One element at a time: element k of the strided vector v (start s, increment inc).
  static void copy_in_one(const char* v, i64 s, i64 inc, i64 k, R* re, R* im, const cx<R>* al) {
    cx<R> e = ldc<R>(v, s + k * inc);
    if (al) e = mul(*al, e);
    store_as<R>(re, k, e.re);
    store_as<R>(im, k, e.im);
  }

  // re[k] := Re(f*v(k)), im[k] := Im(f*v(k)), f = alpha when al is given, else 1 (a plain copy).
  static void split(i64 count, const void* vp, i64 inc, R* re, R* im, const cx<R>* al) {
    if (count < 1) return;
    const char* v = static_cast<const char*>(vp);
    const i64 s = start_offset(count, inc);
    i64 k = 0;
    if constexpr (sizeof(R) == 8) {
      // Pairs of elements (four pairs per step when scaling) with the imaginary array 16-byte
      // aligned after a peel of p elements; the real array aligned when its element p is.
      const i64 pairs = al ? 4 : 1;
      const i64 p = addr(im) % 16 == 0 ? 0 : 1;
      if (inc != 0 && addr(im) % 8 == 0 && count >= p + 2 * pairs) {
        for (; k < p; ++k) copy_in_one(v, s, inc, k, re, im, al);
        const bool re_aligned = addr(re + p) % 16 == 0;
        const i64 end = count - (count - p) % (2 * pairs);
        const __m128d ar = _mm_set1_pd(al ? al->re : 1.0), ai = _mm_set1_pd(al ? al->im : 0.0);
        for (; k < end; k += 2) {
          const __m128d e0 = _mm_loadu_pd(reinterpret_cast<const double*>(v + (s + k * inc) * es));
          const __m128d e1 = _mm_loadu_pd(reinterpret_cast<const double*>(v + (s + (k + 1) * inc) * es));
          __m128d vr = _mm_unpacklo_pd(e0, e1), vi = _mm_unpackhi_pd(e0, e1);
          if (al) {
            const __m128d pr = _mm_sub_pd(_mm_mul_pd(ar, vr), _mm_mul_pd(ai, vi));
            vi = _mm_add_pd(_mm_mul_pd(ar, vi), _mm_mul_pd(ai, vr));
            vr = pr;
          }
          _mm_store_pd(im + k, vi);
          if (re_aligned)
            _mm_store_pd(re + k, vr);
          else
            _mm_storeu_pd(re + k, vr);
        }
      }
    }
    for (; k < count; ++k) copy_in_one(v, s, inc, k, re, im, al);
  }

  // v(k) := (re[k], im[k]).
  static void merge(i64 count, void* vp, i64 inc, const R* re, const R* im) {
    if (count < 1) return;
    char* v = static_cast<char*>(vp);
    const i64 s = start_offset(count, inc);
    i64 k = 0;
    if constexpr (sizeof(R) == 8) {
      const i64 p = addr(im) % 16 == 0 ? 0 : 1;
      if (inc != 0 && addr(im) % 8 == 0 && count >= p + 2) {
        for (; k < p; ++k) stc<R>(v, s + k * inc, {load_as<R>(re, k), load_as<R>(im, k)});
        const bool re_aligned = addr(re + p) % 16 == 0;
        const i64 end = count - (count - p) % 2;
        for (; k < end; k += 2) {
          const __m128d vi = _mm_load_pd(im + k);
          const __m128d vr = re_aligned ? _mm_load_pd(re + k) : _mm_loadu_pd(re + k);
          _mm_storeu_pd(reinterpret_cast<double*>(v + (s + k * inc) * es), _mm_unpacklo_pd(vr, vi));
          _mm_storeu_pd(reinterpret_cast<double*>(v + (s + (k + 1) * inc) * es), _mm_unpackhi_pd(vr, vi));
        }
      }
    }
    for (; k < count; ++k) stc<R>(v, s + k * inc, {load_as<R>(re, k), load_as<R>(im, k)});
  }

  static void copyx(const i64* count, const void* x, const i64* incx, R* re, R* im, const void* alpha) {
    const cx<R> al = ldc<R>(alpha);
    split(*count, x, *incx, re, im, is_one(al) ? nullptr : &al);
  }

  // ---- direct routine: y += alpha*op(A)*x without buffers ----
  static void direct(const char* trans, const i64* m_, const i64* n_, const void* alpha, const R* a, const i64* lda_,
                     const void* xp, const i64* incx_, void* yp, const i64* incy_) {
    const i64 m = *m_, n = *n_, lda = *lda_, incx = *incx_, incy = *incy_;
    if (m < 1 || n < 1) return;
    const cx<R> al = ldc<R>(alpha);
    const char* x = static_cast<const char*>(xp);
    char* y = static_cast<char*>(yp);
    auto rxc = [](R a, cx<R> v) { return cx<R>{a * v.re, a * v.im}; };
    if (*trans == 'N' || *trans == 'n') {
      const i64 xs = start_offset(n, incx), ys = start_offset(m, incy);
      // Four columns per pass over y, then the rest one at a time.
      i64 j = 0;
      for (; j + 4 <= n; j += 4) {
        cx<R> f[4];
        for (int k = 0; k < 4; ++k) f[k] = mul(al, ldc<R>(x, xs + (j + k) * incx));
        const R* c = a + j * lda;
        for (i64 i = 0; i < m; ++i) {
          cx<R> v = ldc<R>(y, ys + i * incy);
          for (int k = 0; k < 4; ++k) v = add(v, rxc(load_as<R>(c, k * lda + i), f[k]));
          stc<R>(y, ys + i * incy, v);
        }
      }
      for (; j < n; ++j) {
        const cx<R> f = mul(al, ldc<R>(x, xs + j * incx));
        const R* c = a + j * lda;
        for (i64 i = 0; i < m; ++i) stc<R>(y, ys + i * incy, add(ldc<R>(y, ys + i * incy), rxc(load_as<R>(c, i), f)));
      }
    } else {
      const i64 xs = start_offset(m, incx), ys = start_offset(n, incy);
      for (i64 j = 0; j < n; ++j) {
        const R* c = a + j * lda;
        cx<R> d = rxc(load_as<R>(c, 0), ldc<R>(x, xs));
        for (i64 i = 1; i < m; ++i) d = add(d, rxc(load_as<R>(c, i), ldc<R>(x, xs + i * incx)));
        stc<R>(y, ys + j * incy, add(ldc<R>(y, ys + j * incy), mul(al, d)));
      }
    }
  }

  static void driver(const char* trans, const i64* m_, const i64* n_, const C* alpha, const R* a, const i64* lda_,
                     const C* x, const i64* incx_, const C* beta, C* y, const i64* incy_) {
    const i64 m = *m_, n = *n_;
    const cx<R> be = ldc<R>(beta);
    if (m == 0 || n == 0 || (is_one(be) && is_zero(ldc<R>(alpha)))) return;
    const bool notrans = (*trans & ~0x20) == 'N';
    const i64 lenx = notrans ? n : m, leny = notrans ? m : n;
    const i64 incy = *incy_;

    if (is_zero(be))
      zero_strided<C>(leny, y, incy);
    else if (!is_one(be))
      blas1<C>::scal(&leny, beta, y, incy_);
    if (is_zero(ldc<R>(alpha))) return;

    if (m >= 4 && n >= 4) {
      R* xb = static_cast<R*>(vek_serv_allocate(std::size_t(lenx) * es, 128));
      R* yb = xb ? static_cast<R*>(vek_serv_allocate(std::size_t(leny) * es, 128)) : nullptr;
      if (yb) {
        split(leny, y, incy, yb, yb + leny, nullptr);
        copyx(&lenx, x, incx_, xb, xb + lenx, alpha);
        gemv(trans, m_, n_, a, lda_, xb, yb);
        gemv(trans, m_, n_, a, lda_, xb + lenx, yb + leny);
        merge(leny, y, incy, yb, yb + leny);
        vek_serv_deallocate(xb);
        vek_serv_deallocate(yb);
        return;
      }
      // Without both buffers the direct routine computes the same product.
      vek_serv_deallocate(xb);
    }
    direct(trans, m_, n_, alpha, a, lda_, x, incx_, y, incy_);
  }

  // y += op(A)*x through the real driver of this precision.
  static void gemv(const char* trans, const i64* m, const i64* n, const R* a, const i64* lda, const R* x, R* y) {
    const R one = 1;
    const i64 unit = 1;
    if constexpr (sizeof(R) == 8)
      vek_blas_qj_xdgemv(trans, m, n, &one, a, lda, x, &unit, &one, y, &unit, 1);
    else
      vek_blas_qj_xsgemv(trans, m, n, &one, a, lda, x, &unit, &one, y, &unit, 1);
  }
};

using dz = real_by_complex<double>;
using sc = real_by_complex<float>;

}  // namespace
}  // namespace vek::gemv_misc

using namespace vek::gemv_misc;

VEK_API void vek_blas_qj_dzgemv(const char* trans, const int64_t* m, const int64_t* n, const vek_complex16* alpha,
                                const double* a, const int64_t* lda, const vek_complex16* x, const int64_t* incx,
                                const vek_complex16* beta, vek_complex16* y, const int64_t* incy) {
  dz::driver(trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}
VEK_API void vek_blas_qj_scgemv(const char* trans, const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                                const float* a, const int64_t* lda, const vek_complex8* x, const int64_t* incx,
                                const vek_complex8* beta, vek_complex8* y, const int64_t* incy) {
  sc::driver(trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}
VEK_API void vek_blas_qj_dzgemv_pst(const char* trans, const int64_t* m, const int64_t* n, const vek_complex16* alpha,
                                    const double* a, const int64_t* lda, const vek_complex16* x, const int64_t* incx,
                                    const vek_complex16*, vek_complex16* y, const int64_t* incy) {
  dz::direct(trans, m, n, alpha, a, lda, x, incx, y, incy);
}
VEK_API void vek_blas_qj_scgemv_pst(const char* trans, const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                                    const float* a, const int64_t* lda, const vek_complex8* x, const int64_t* incx,
                                    const vek_complex8*, vek_complex8* y, const int64_t* incy) {
  sc::direct(trans, m, n, alpha, a, lda, x, incx, y, incy);
}
VEK_API void vek_blas_qj_dzgemv_copyx(const int64_t* count, const vek_complex16* x, const int64_t* incx, double* re,
                                      double* im, const vek_complex16* alpha) {
  dz::copyx(count, x, incx, re, im, alpha);
}
VEK_API void vek_blas_qj_scgemv_copyx(const int64_t* count, const vek_complex8* x, const int64_t* incx, float* re,
                                      float* im, const vek_complex8* alpha) {
  sc::copyx(count, x, incx, re, im, alpha);
}
VEK_API void vek_blas_qj_dzgemv_copyy_fwd(const int64_t* count, const vek_complex16* y, const int64_t* incy,
                                          double* re, double* im) {
  dz::split(*count, y, *incy, re, im, nullptr);
}
VEK_API void vek_blas_qj_scgemv_copyy_fwd(const int64_t* count, const vek_complex8* y, const int64_t* incy, float* re,
                                          float* im) {
  sc::split(*count, y, *incy, re, im, nullptr);
}
VEK_API void vek_blas_qj_dzgemv_copyy_bwd(const int64_t* count, vek_complex16* y, const int64_t* incy,
                                          const double* re, const double* im) {
  dz::merge(*count, y, *incy, re, im);
}
VEK_API void vek_blas_qj_scgemv_copyy_bwd(const int64_t* count, vek_complex8* y, const int64_t* incy, const float* re,
                                          const float* im) {
  sc::merge(*count, y, *incy, re, im);
}
