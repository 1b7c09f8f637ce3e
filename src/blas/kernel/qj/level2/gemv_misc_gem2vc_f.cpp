// Complete complex two-product routines: y1 := alpha*A*x1 + beta*y1 and y2 := alpha*A^H*x2 +
// beta*y2 with their own beta step and loops, one pass over the rows serving a block of columns
// for both products.
//
// Order of the floating-point operations, the routines' contract (t_j = alpha*x1(j)):
//   unit strides: blocks of 4 columns, then 2 when n mod 4 is 2 or 3, then 1 when n is odd;
//     y1(i) := ((y1(i) + A(i,j)*t_j) + A(i,j+1)*t_{j+1}) + ... in column order, and
//     acc_k += conj(A(i,j+k))*x2(i) from zero; then y2(j+k) := y2(j+k) + alpha*acc_k;
//   any other stride: pairs of columns, then 1 when n is odd, with
//     y1(i) := (y1(i) + A(i,j+1)*t_{j+1}) + A(i,j)*t_j (the second column first).
// Single complex on unit strides works on two rows per vector once y1 lies at a multiple of 8
// bytes: a peel of p = 0 or 1 rows brings y1 to 16 bytes, and each accumulator then holds two
// partial sums, the first taking the rows p, p+2, .. and every row done alone (peel and tail),
// the second the rows p+1, p+3, ..; the two are added before the y2 update. The blocks of 4 and 2
// columns step two rows at a time (needing m >= p + 2), the lone last column four rows at a time
// (needing m >= p + 4). Double complex goes one row per step.
#include "blas/kernel/qj/level2/gemv_misc.h"

#include "blas/kernel/qj/level2/gemv_misc_common.hpp"

namespace vek::gemv_misc {
namespace {

template <class R>
struct two_product {
  using V = sse::reg<R>;
  static constexpr int W = cplx_per_reg<R>;
  static constexpr i64 es = 2 * sizeof(R);  // bytes of one complex element

  // The rows of one block of B columns on unit strides. Rows handled alone use the low element of
  // each vector (for single complex the high half stays zero, and adding its +0 to the
  // accumulator's second sum, which starts at +0, changes nothing).
  template <int B>
  static void unit_block(i64 m, complex_t<R> al, const char* const* col, const complex_t<R>* t, const char* x2, char* y1,
                         char* y2) {
    V tr[B], ti[B], acc[B];
    for (int k = 0; k < B; ++k) {
      tr[k] = sse::splat(t[k].re);
      ti[k] = sse::splat(t[k].im);
      acc[k] = sse::zero<R>();
    }
    auto rows_alone = [&](i64 lo, i64 hi) {
      for (i64 i = lo; i < hi; ++i) {
        const V xv = load_one<R>(x2 + i * es);
        V yv = load_one<R>(y1 + i * es);
        for (int k = 0; k < B; ++k) {
          const V av = load_one<R>(col[k] + i * es);
          yv = sse::add(yv, mul_by_parts(av, tr[k], ti[k]));
          acc[k] = sse::add(acc[k], mul_conj_lanes(av, xv));
        }
        store_one(y1 + i * es, yv);
      }
    };
    i64 i = 0;
    if constexpr (W == 2) {
      // Vector rows of the blocks of two and four: pairs; of the lone column: two pairs per step.
      constexpr i64 step = B == 1 ? 4 : 2;
      const i64 p = addr(y1) % 16 == 0 ? 0 : 1;
      if (addr(y1) % 8 == 0 && m >= step && m >= p + step) {
        rows_alone(0, p);
        i = p;
        const i64 end = m - (m - p) % step;
        for (; i < end; i += 2) {
          const V xv = sse::loadu_as<R>(x2 + i * es);
          V yv = sse::load(reinterpret_cast<const R*>(y1 + i * es));
          for (int k = 0; k < B; ++k) {
            const V av = sse::loadu_as<R>(col[k] + i * es);
            yv = sse::add(yv, mul_by_parts(av, tr[k], ti[k]));
            acc[k] = sse::add(acc[k], mul_conj_lanes(av, xv));
          }
          sse::store(reinterpret_cast<R*>(y1 + i * es), yv);
        }
      }
    }
    rows_alone(i, m);
    for (int k = 0; k < B; ++k) {
      complex_t<R> s = low_elem(acc[k]);
      if constexpr (W == 2) s = add(s, high_elem(acc[k]));
      stc<R>(y2, k, add(ldc<R>(y2, k), mul(al, s)));
    }
  }

  static void unit_path(i64 m, i64 n, complex_t<R> al, const char* a, i64 lda, const char* x1, const char* x2, char* y1,
                        char* y2) {
    i64 j = 0;
    auto block = [&](auto width) {
      constexpr int B = decltype(width)::value;
      const char* col[B];
      complex_t<R> t[B];
      for (int k = 0; k < B; ++k) {
        col[k] = a + (j + k) * lda * es;
        t[k] = mul(al, ldc<R>(x1, j + k));
      }
      unit_block<B>(m, al, col, t, x2, y1, y2 + j * es);
      j += B;
    };
    while (j + 4 <= n) block(std::integral_constant<int, 4>{});
    if (n - j >= 2) block(std::integral_constant<int, 2>{});
    if (n - j == 1) block(std::integral_constant<int, 1>{});
  }

  static void strided_path(i64 m, i64 n, complex_t<R> al, const char* a, i64 lda, const char* x1, i64 incx1, const char* x2,
                           i64 incx2, char* y1, i64 incy1, char* y2, i64 incy2) {
    const char* x2s = x2 + start_offset(m, incx2) * es;
    char* y1s = y1 + start_offset(m, incy1) * es;
    i64 jx = start_offset(n, incx1), jy = start_offset(n, incy2);
    i64 j = 0;
    for (; j + 2 <= n; j += 2, jx += 2 * incx1, jy += 2 * incy2) {
      const char* c0 = a + j * lda * es;
      const char* c1 = c0 + lda * es;
      const complex_t<R> t0 = mul(al, ldc<R>(x1, jx)), t1 = mul(al, ldc<R>(x1, jx + incx1));
      const V t0r = sse::splat(t0.re), t0i = sse::splat(t0.im), t1r = sse::splat(t1.re), t1i = sse::splat(t1.im);
      V acc0 = sse::zero<R>(), acc1 = sse::zero<R>();
      for (i64 i = 0; i < m; ++i) {
        const V xv = load_one<R>(x2s + i * incx2 * es);
        const V a0 = load_one<R>(c0 + i * es), a1 = load_one<R>(c1 + i * es);
        char* yp = y1s + i * incy1 * es;
        store_one(yp, sse::add(sse::add(load_one<R>(yp), mul_by_parts(a1, t1r, t1i)), mul_by_parts(a0, t0r, t0i)));
        acc0 = sse::add(acc0, mul_conj_lanes(a0, xv));
        acc1 = sse::add(acc1, mul_conj_lanes(a1, xv));
      }
      stc<R>(y2, jy, add(ldc<R>(y2, jy), mul(al, low_elem(acc0))));
      stc<R>(y2, jy + incy2, add(ldc<R>(y2, jy + incy2), mul(al, low_elem(acc1))));
    }
    if (j < n) {
      const char* c0 = a + j * lda * es;
      const complex_t<R> t0 = mul(al, ldc<R>(x1, jx));
      const V t0r = sse::splat(t0.re), t0i = sse::splat(t0.im);
      V acc0 = sse::zero<R>();
      for (i64 i = 0; i < m; ++i) {
        const V xv = load_one<R>(x2s + i * incx2 * es);
        const V a0 = load_one<R>(c0 + i * es);
        char* yp = y1s + i * incy1 * es;
        store_one(yp, sse::add(load_one<R>(yp), mul_by_parts(a0, t0r, t0i)));
        acc0 = sse::add(acc0, mul_conj_lanes(a0, xv));
      }
      stc<R>(y2, jy, add(ldc<R>(y2, jy), mul(al, low_elem(acc0))));
    }
  }

  // beta*y for count elements, or zeros for beta = 0 without reading y.
  static void beta_step(i64 count, complex_t<R> be, char* y, i64 inc) {
    if (is_zero(be)) {
      const complex_t<R> z{R(0), R(0)};
      const i64 step = iabs(inc);
      i64 k = 0;
      if constexpr (W == 2) {
        if (step != 0)
          for (; k + 8 <= count; k += 8)
            for (int u = 0; u < 8; ++u) stc<R>(y, (k + u) * step, z);
      }
      for (; k < count; ++k) stc<R>(y, k * step, z);
      return;
    }
    const i64 s = start_offset(count, inc);
    for (i64 k = 0; k < count; ++k) stc<R>(y, s + k * inc, mul(be, ldc<R>(y, s + k * inc)));
  }

  static void run(const i64* m_, const i64* n_, const void* alpha, const void* a, const i64* lda_, const void* x1,
                  const i64* incx1_, const void* x2, const i64* incx2_, const void* beta, void* y1, const i64* incy1_,
                  void* y2, const i64* incy2_) {
    const i64 m = *m_, n = *n_;
    const complex_t<R> al = ldc<R>(alpha), be = ldc<R>(beta);
    if (m <= 0 || n <= 0 || (is_zero(al) && is_one(be))) return;  // no output scaled for an empty shape
    const i64 incx1 = *incx1_, incx2 = *incx2_, incy1 = *incy1_, incy2 = *incy2_, lda = *lda_;
    if (!is_one(be)) {
      beta_step(m, be, static_cast<char*>(y1), incy1);
      beta_step(n, be, static_cast<char*>(y2), incy2);
    }
    if (is_zero(al)) return;
    const char* ac = static_cast<const char*>(a);
    if (incx1 == 1 && incy1 == 1 && incx2 == 1 && incy2 == 1)
      unit_path(m, n, al, ac, lda, static_cast<const char*>(x1), static_cast<const char*>(x2),
                static_cast<char*>(y1), static_cast<char*>(y2));
    else
      strided_path(m, n, al, ac, lda, static_cast<const char*>(x1), incx1, static_cast<const char*>(x2), incx2,
                   static_cast<char*>(y1), incy1, static_cast<char*>(y2), incy2);
  }
};

}  // namespace
}  // namespace vek::gemv_misc

using namespace vek::gemv_misc;

VEK_API void vek_blas_qj_cgem2vc_f(const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                                   const vek_complex8* a, const int64_t* lda, const vek_complex8* x1,
                                   const int64_t* incx1, const vek_complex8* x2, const int64_t* incx2,
                                   const vek_complex8* beta, vek_complex8* y1, const int64_t* incy1,
                                   vek_complex8* y2, const int64_t* incy2) {
  two_product<float>::run(m, n, alpha, a, lda, x1, incx1, x2, incx2, beta, y1, incy1, y2, incy2);
}
VEK_API void vek_blas_qj_zgem2vc_f(const int64_t* m, const int64_t* n, const vek_complex16* alpha,
                                   const vek_complex16* a, const int64_t* lda, const vek_complex16* x1,
                                   const int64_t* incx1, const vek_complex16* x2, const int64_t* incx2,
                                   const vek_complex16* beta, vek_complex16* y1, const int64_t* incy1,
                                   vek_complex16* y2, const int64_t* incy2) {
  two_product<double>::run(m, n, alpha, a, lda, x1, incx1, x2, incx2, beta, y1, incy1, y2, incy2);
}
