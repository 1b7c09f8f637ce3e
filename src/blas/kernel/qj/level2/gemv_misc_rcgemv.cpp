// Real matrix times complex vectors: y := alpha*op(A)*x + beta*y with A real and op(A) = A or A^T.
// Since A is real, alpha*op(A)*x = op(A)*Re(alpha*x) + i*op(A)*Im(alpha*x): after the beta step
// the driver splits alpha*x and y into real and imaginary arrays, runs the real gemv of its
// precision on each pair (alpha = beta = 1, unit strides) and merges the results back into y.
// Problems with fewer than 4 rows or columns, and calls whose work buffers cannot be had, take
// the direct routine, which needs no buffers.
#include "blas/kernel/qj/level2/gemv_misc.h"

#include "blas/kernel/qj/level2/gemv_misc_common.hpp"
#include "blas/kernel/qj/level2/gemv_real.h"
#include "common/options.hpp"
#include "common/scratch.hpp"

namespace vek::gemv_misc {
namespace {

template <class R>
struct real_by_complex {
  using C = complex_t<R>;
  static constexpr i64 es = 2 * sizeof(R);  // bytes of one complex element

  // a*v for a real a, as this routine has always formed it: (a*vr, a*vi), the real factor first in
  // both products (vek::mul(v, a) puts v's parts first).
  static C real_times(R a, C v) { return C{a * v.re, a * v.im}; }

  // ---- split copies ----
  // One element at a time: element k of the strided vector v (start s, increment inc).
  static void copy_in_one(const char* v, i64 s, i64 inc, i64 k, R* re, R* im, const C* al) {
    C e = ldc<R>(v, s + k * inc);
    if (al) e = mul(*al, e);
    store_as<R>(re, k, e.re);
    store_as<R>(im, k, e.im);
  }

  // re[k] := Re(f*v(k)), im[k] := Im(f*v(k)), f = alpha when al is given, else 1 (a plain copy).
  static void split(i64 count, const void* vp, i64 inc, R* re, R* im, const C* al) {
    if (count < 1) return;
    const char* v = static_cast<const char*>(vp);
    const i64 s = start_offset(count, inc);
    i64 k = 0;
    if constexpr (sizeof(R) == 8) {
      using sse::d2;
      // Pairs of elements (four pairs per step when scaling) with the imaginary array 16-byte
      // aligned after a peel of p elements; the real array aligned when its element p is.
      const i64 pairs = al ? 4 : 1;
      const i64 p = addr(im) % 16 == 0 ? 0 : 1;
      if (inc != 0 && addr(im) % 8 == 0 && count >= p + 2 * pairs) {
        for (; k < p; ++k) copy_in_one(v, s, inc, k, re, im, al);
        const bool re_aligned = addr(re + p) % 16 == 0;
        const i64 end = count - (count - p) % (2 * pairs);
        const d2 ar = sse::splat(al ? al->re : 1.0), ai = sse::splat(al ? al->im : 0.0);
        for (; k < end; k += 2) {
          const d2 e0 = sse::loadu_as<double>(v + (s + k * inc) * es);
          const d2 e1 = sse::loadu_as<double>(v + (s + (k + 1) * inc) * es);
          d2 vr = sse::unpacklo(e0, e1), vi = sse::unpackhi(e0, e1);
          if (al) {
            const d2 pr = sse::sub(sse::mul(ar, vr), sse::mul(ai, vi));
            vi = sse::add(sse::mul(ar, vi), sse::mul(ai, vr));
            vr = pr;
          }
          sse::store(im + k, vi);
          if (re_aligned)
            sse::store(re + k, vr);
          else
            sse::storeu(re + k, vr);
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
          const sse::d2 vi = sse::load(im + k);
          const sse::d2 vr = re_aligned ? sse::load(re + k) : sse::loadu(re + k);
          sse::storeu_as(v + (s + k * inc) * es, sse::unpacklo(vr, vi));
          sse::storeu_as(v + (s + (k + 1) * inc) * es, sse::unpackhi(vr, vi));
        }
      }
    }
    for (; k < count; ++k) stc<R>(v, s + k * inc, {load_as<R>(re, k), load_as<R>(im, k)});
  }

  static void copyx(const i64* count, const void* x, const i64* incx, R* re, R* im, const void* alpha) {
    const C al = ldc<R>(alpha);
    split(*count, x, *incx, re, im, is_one(al) ? nullptr : &al);
  }

  // ---- direct routine: y += alpha*op(A)*x without buffers ----
  static void direct(opt::trans op, const i64* m_, const i64* n_, const void* alpha, const R* a, const i64* lda_,
                     const void* xp, const i64* incx_, void* yp, const i64* incy_) {
    const i64 m = *m_, n = *n_, lda = *lda_, incx = *incx_, incy = *incy_;
    if (m < 1 || n < 1) return;
    const C al = ldc<R>(alpha);
    const char* x = static_cast<const char*>(xp);
    char* y = static_cast<char*>(yp);
    if (op == opt::trans::n) {
      const i64 xs = start_offset(n, incx), ys = start_offset(m, incy);
      // Four columns per pass over y, then the rest one at a time.
      i64 j = 0;
      for (; j + 4 <= n; j += 4) {
        C f[4];
        for (int k = 0; k < 4; ++k) f[k] = mul(al, ldc<R>(x, xs + (j + k) * incx));
        const R* c = a + j * lda;
        for (i64 i = 0; i < m; ++i) {
          C v = ldc<R>(y, ys + i * incy);
          for (int k = 0; k < 4; ++k) v = add(v, real_times(load_as<R>(c, k * lda + i), f[k]));
          stc<R>(y, ys + i * incy, v);
        }
      }
      for (; j < n; ++j) {
        const C f = mul(al, ldc<R>(x, xs + j * incx));
        const R* c = a + j * lda;
        for (i64 i = 0; i < m; ++i) stc<R>(y, ys + i * incy, add(ldc<R>(y, ys + i * incy), real_times(load_as<R>(c, i), f)));
      }
    } else {
      const i64 xs = start_offset(m, incx), ys = start_offset(n, incy);
      for (i64 j = 0; j < n; ++j) {
        const R* c = a + j * lda;
        C d = real_times(load_as<R>(c, 0), ldc<R>(x, xs));
        for (i64 i = 1; i < m; ++i) d = add(d, real_times(load_as<R>(c, i), ldc<R>(x, xs + i * incx)));
        stc<R>(y, ys + j * incy, add(ldc<R>(y, ys + j * incy), mul(al, d)));
      }
    }
  }

  static void driver(opt::trans op, const i64* m_, const i64* n_, const C* alpha, const R* a, const i64* lda_,
                     const C* x, const i64* incx_, const C* beta, C* y, const i64* incy_) {
    const i64 m = *m_, n = *n_;
    const C be = ldc<R>(beta);
    if (m <= 0 || n <= 0 || (is_one(be) && is_zero(ldc<R>(alpha)))) return;  // y untouched for an empty shape
    const bool notrans = op == opt::trans::n;
    const i64 lenx = notrans ? n : m, leny = notrans ? m : n;
    const i64 incy = *incy_;

    if (is_zero(be))
      zero_strided<C>(leny, y, incy);
    else if (!is_one(be))
      blas1<C>::scal(&leny, beta, y, incy_);
    if (is_zero(ldc<R>(alpha))) return;

    if (m >= 4 && n >= 4) {
      // The x buffer is asked for first, the y buffer only when it was had; neither is checked
      // with vek_serv_check_ptr. Both go back x first, and a refused y buffer sends the x buffer
      // back before the direct routine runs.
      scratch xblock(std::size_t(lenx) * es, 128);
      if (xblock) {
        scratch yblock(std::size_t(leny) * es, 128);
        if (yblock) {
          R* xb = xblock.as<R>();
          R* yb = yblock.as<R>();
          split(leny, y, incy, yb, yb + leny, nullptr);
          copyx(&lenx, x, incx_, xb, xb + lenx, alpha);
          gemv(op, m_, n_, a, lda_, xb, yb);
          gemv(op, m_, n_, a, lda_, xb + lenx, yb + leny);
          merge(leny, y, incy, yb, yb + leny);
          xblock.release();
          yblock.release();
          return;
        }
      }
      // Without both buffers the direct routine computes the same product.
    }
    direct(op, m_, n_, alpha, a, lda_, x, incx_, y, incy_);
  }

  // y += op(A)*x through the real driver of this precision.
  static void gemv(opt::trans op, const i64* m, const i64* n, const R* a, const i64* lda, const R* x, R* y) {
    // The real drivers read N as stored and every other letter as the transpose.
    const char trans[1] = {op == opt::trans::n ? 'N' : 'T'};
    const R one = 1;
    const i64 unit = 1;
    if constexpr (sizeof(R) == 8)
      vek_blas_qj_xdgemv(trans, m, n, &one, a, lda, x, &unit, &one, y, &unit, 1);
    else
      vek_blas_qj_xsgemv(trans, m, n, &one, a, lda, x, &unit, &one, y, &unit, 1);
  }
};

// N or n: op(A) = A; every other byte: A^T.
inline opt::trans decode_op(const char* trans) { return opt::decode_trans<opt::trans_rule::n_else_t>(trans); }

using dz = real_by_complex<double>;
using sc = real_by_complex<float>;

}  // namespace
}  // namespace vek::gemv_misc

using namespace vek::gemv_misc;

VEK_API void vek_blas_qj_dzgemv(const char* trans, const int64_t* m, const int64_t* n, const vek_complex16* alpha,
                                const double* a, const int64_t* lda, const vek_complex16* x, const int64_t* incx,
                                const vek_complex16* beta, vek_complex16* y, const int64_t* incy) {
  dz::driver(decode_op(trans), m, n, alpha, a, lda, x, incx, beta, y, incy);
}
VEK_API void vek_blas_qj_scgemv(const char* trans, const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                                const float* a, const int64_t* lda, const vek_complex8* x, const int64_t* incx,
                                const vek_complex8* beta, vek_complex8* y, const int64_t* incy) {
  sc::driver(decode_op(trans), m, n, alpha, a, lda, x, incx, beta, y, incy);
}
VEK_API void vek_blas_qj_dzgemv_pst(const char* trans, const int64_t* m, const int64_t* n, const vek_complex16* alpha,
                                    const double* a, const int64_t* lda, const vek_complex16* x, const int64_t* incx,
                                    const vek_complex16*, vek_complex16* y, const int64_t* incy) {
  dz::direct(decode_op(trans), m, n, alpha, a, lda, x, incx, y, incy);
}
VEK_API void vek_blas_qj_scgemv_pst(const char* trans, const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                                    const float* a, const int64_t* lda, const vek_complex8* x, const int64_t* incx,
                                    const vek_complex8*, vek_complex8* y, const int64_t* incy) {
  sc::direct(decode_op(trans), m, n, alpha, a, lda, x, incx, y, incy);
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
