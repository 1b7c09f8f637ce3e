// Complex axpy, y := alpha·x + y, in its builds:
// - the single- and double-complex kernels for processors without the newer feature set
//   (`_wep`): fixed ladders of unrolled steps whose shape, and for double complex whose order of
//   additions, follow the 16-byte alignment of x and y;
// - the double-complex kernel for processors with it (`_vyr`): blocks of 16, pairs and a last
//   element with unaligned accesses, one order of additions per path.
// The `_a` builds have no quick return for alpha = 0: y + 0·x is computed for every element, so
// an infinite or NaN element of x still reaches y.
#include "blas/kernel/qj/level1/level1.h"
#include "blas/kernel/qj/level1/r9d/complex_update.hpp"
#include "blas/kernel/qj/level1/r9d/strides.hpp"
#include "common/scalar.hpp"

namespace vek::cupdate {
namespace {

// ---- orders of addition of one element (P1..P4 as in complex_update.hpp) ----

// real (y_re + P1) - P2, imaginary (y_im + P3) + P4
struct y_first {
  template <class R> static vec_t<R> apply(const scalar_regs<R>& a, vec_t<R> x, vec_t<R> y) {
    sse::pin(x);
    return sse::add(sse::add(y, sse::mul(a.re_re, x)), sse::mul(a.nim_im, swap_copy(x)));
  }
};

// real (y_re + P1) - P2, imaginary (y_im + P4) + P3
struct y_first_cross {
  template <class R> static vec_t<R> apply(const scalar_regs<R>& a, vec_t<R> x, vec_t<R> y) {
    sse::pin(x);
    return sse::add(sse::add(y, sse::mul(a.re_im, sse::dup_re(x))), sse::mul(a.nim_re, dup_im_copy(x)));
  }
};

// real (P1 - P2) + y_re, imaginary (P3 + P4) + y_im
struct y_last {
  template <class R> static vec_t<R> apply(const scalar_regs<R>& a, vec_t<R> x, vec_t<R> y) {
    return sse::add(product(a, x), y);
  }
};

template <class Order, class R> auto update_with(const scalar_regs<R>& a) {
  return [&a](vec_t<R> x, vec_t<R> y) { return Order::apply(a, x, y); };
}

// (1, 1), or (-1, -1), which pairs the same elements and is run upward from the given addresses.
using level1::unit_pair;

// Strided path: element i of a vector lies at i·inc from its start (from the far end for a
// negative increment). With incy = 0 each update reads the result of the previous one, so the
// elements go one at a time; otherwise in groups of Group (halving to 1), which with incx = 0
// read the same x element throughout.
template <class Order, int Group, class R>
void axpy_strided(i64 n, const scalar_regs<R>& a, const R* x, i64 incx, R* y, i64 incy) {
  x += 2 * start_offset(n, incx);
  y += 2 * start_offset(n, incy);
  const i64 sx = 2 * incx, sy = 2 * incy;
  const auto f = update_with<Order>(a);
  if (incy == 0 || Group == 1) {
    for (i64 i = 0; i < n; ++i, x += sx, y += sy) update_strided<R, 1>(x, sx, y, sy, f);
    return;
  }
  i64 left = n;
  ladder<Group>(left, [&]<int K>(step_of<K>) {
    update_strided<R, K>(x, sx, y, sy, f);
    x += K * sx;
    y += K * sy;
  });
}

// ---- double complex, processors without the newer feature set ----

// x and y both 8 bytes past a 16-byte boundary. After the real part of element 0 alone, y is a
// run of straddling pairs (imaginary part of element k, real part of element k+1), each loaded
// and stored aligned. Pair k multiplies (ar, ar) with the x unit at the same place, giving
// (P3 k, P1 k+1), and (ai, -ai) with the crossed unit (x_re k, x_im k+1), giving
// (P4 k, -P2 k+1). The step of 4 adds both products before y; the steps of 8, 2 and 1 add the
// crossed product to y first. The imaginary part of the last element ends the run alone.
void zaxpy_both_past_8(i64 n, double ar, double ai, const double* x, double* y) {
  straddled_x xs(x, n);
  y[0] = (ar * x[0] - ai * x[1]) + y[0];
  const sse::d2 re_re = sse::splat(ar), im_nim = sse::set_lanes(ai, -ai);
  double* yk = y + 1;  // pair k of y, on a 16-byte boundary
  i64 pairs = n - 1, done = 0;
  ladder<8>(pairs, [&]<int K>(step_of<K>) {
    const bool final_step = done + K == n - 1;
    done += K;
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j) {
      sse::d2 same, crossed;
      xs.next(final_step && j == K - 1, same, crossed);
      const sse::d2 p = sse::mul(re_re, same), q = sse::mul(im_nim, crossed);
      const sse::d2 yv = sse::load(yk);
      if constexpr (K == 4) sse::store(yk, sse::add(sse::add(p, q), yv));
      else sse::store(yk, sse::add(p, sse::add(yv, q)));
      yk += 2;
    }
  });
  *yk = ar * xs.last_im() + (*yk + ai * xs.last_re());
}

// x on a 16-byte boundary, y 8 bytes past one. The roles are exchanged: (ai, ar) and (ar, -ai)
// multiply whole elements of x, giving (P4, P3) and (P1, -P2); straddling pair k of y takes
// (P4 k, P1 k+1) and (P3 k, -P2 k+1) from elements k and k+1. The steps of 8, 4 and 2 add the
// second of these to y first; the step of 1 adds y to the first. The real part of element 0 and
// the imaginary part of the last element are done alone.
void zaxpy_y_past_8(i64 n, double ar, double ai, const double* x, double* y) {
  y[0] = (ar * x[0] - ai * x[1]) + y[0];
  const sse::d2 im_re = sse::set_lanes(ai, ar), re_nim = sse::set_lanes(ar, -ai);
  const double* xk = x;
  double* yk = y + 1;
  sse::d2 cur = sse::load(xk);
  i64 pairs = n - 1;
  ladder<8>(pairs, [&]<int K>(step_of<K>) {
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j) {
      const sse::d2 next = sse::load(xk + 2);
      const sse::d2 v = sse::mul(im_re, cur);   // (P4 k, P3 k)
      const sse::d2 w = sse::mul(re_nim, next); // (P1 k+1, -P2 k+1)
      const sse::d2 first = sse::unpacklo(v, w), second = sse::unpackhi(v, w);
      const sse::d2 yv = sse::load(yk);
      if constexpr (K == 1) sse::store(yk, sse::add(sse::add(yv, first), second));
      else sse::store(yk, sse::add(first, sse::add(yv, second)));
      cur = next;
      xk += 2;
      yk += 2;
    }
  });
  *yk = (ar * xk[1] + ai * xk[0]) + *yk;
}

template <bool QuickReturnOnZero>
void zaxpy_wep(const i64* np, const vek_complex16* alpha, const vek_complex16* xp, const i64* incxp,
               vek_complex16* yp, const i64* incyp) {
  const i64 n = *np;
  if (n <= 0) return;
  const double ar = alpha->re, ai = alpha->im;
  if (QuickReturnOnZero && is_zero(*alpha)) return;
  const scalar_regs<double> a(ar, ai);
  const i64 incx = *incxp, incy = *incyp;
  const double* x = reinterpret_cast<const double*>(xp);
  double* y = reinterpret_cast<double*>(yp);
  if (!unit_pair(incx, incy) || !on_8(x) || !on_8(y)) return axpy_strided<y_last, 4>(n, a, x, incx, y, incy);

  if (past_8(y)) {
    if (past_8(x)) zaxpy_both_past_8(n, ar, ai, x, y);
    else zaxpy_y_past_8(n, ar, ai, x, y);
    return;
  }
  const auto f = update_with<y_first>(a);
  if (!past_8(x)) {
    // Both aligned: steps of 16, then once each 8, 4, 2 and 1.
    direct_src<double, true> xs{x};
    i64 left = n;
    ladder<16>(left, [&]<int K>(step_of<K>) {
      update_run<double, K, true>(xs, y, f);
      y += 2 * K;
    });
    return;
  }
  // y aligned, x 8 bytes past a boundary: with c = n - 1 elements of x still to be loaded after
  // its first real part, steps of 8, 4, 2 and 1 on c; the last element ends the run.
  shifted_src<double> xs(x);
  i64 c = n - 1;
  ladder<8>(c, [&]<int K>(step_of<K>) {
    update_run<double, K, true>(xs, y, f);
    y += 2 * K;
  });
  sse::store(y, f(xs.last(), sse::load(y)));
}

// ---- single complex, processors without the newer feature set ----
// One order on every path: real (y_re + P1) - P2, imaginary (y_im + P4) + P3.

template <bool QuickReturnOnZero>
void caxpy_wep(const i64* np, const vek_complex8* alpha, const vek_complex8* xp, const i64* incxp,
               vek_complex8* yp, const i64* incyp) {
  const i64 n = *np;
  if (n <= 0) return;
  const float ar = alpha->re, ai = alpha->im;
  if (QuickReturnOnZero && is_zero(*alpha)) return;
  const scalar_regs<float> a(ar, ai);
  const i64 incx = *incxp, incy = *incyp;
  const float* x = reinterpret_cast<const float*>(xp);
  float* y = reinterpret_cast<float*>(yp);
  if (!unit_pair(incx, incy) || !on_8(x) || !on_8(y)) return axpy_strided<y_first_cross, 4>(n, a, x, incx, y, incy);

  const auto f = update_with<y_first_cross>(a);
  i64 left = n;
  // One element alone brings y to a 16-byte boundary; false when none remains.
  const auto peel = [&] {
    direct_src<float, false> one{x};
    update_run<float, 1, false>(one, y, f);
    x += 2;
    y += 2;
    return --left > 0;
  };
  if (past_8(x) == past_8(y)) {
    // Same offset: after the peel both are aligned; steps of 32, then once each 16, 8, 4, 2, 1.
    if (past_8(y) && !peel()) return;
    direct_src<float, true> xs{x};
    ladder<32>(left, [&]<int K>(step_of<K>) {
      update_run<float, K, true>(xs, y, f);
      y += 2 * K;
    });
    return;
  }
  // Offsets differ: after the peel y is aligned and x 8 bytes past. With c elements of x still
  // to be loaded beyond its first, steps of 16, then once each 8, 4 and 2; the c + 1 (one or two)
  // elements left end the run.
  if (past_8(y) && !peel()) return;
  shifted_src<float> xs(x);
  i64 c = left - 1;
  ladder<16, 2>(c, [&]<int K>(step_of<K>) {
    update_run<float, K, true>(xs, y, f);
    y += 2 * K;
  });
  if (c == 1) sse::store(y, f(xs.last_pair(), sse::load(y)));
  else store_one(y, f(xs.last_alone(), load_one(y)));
}

// ---- double complex, processors with the newer feature set ----

template <bool QuickReturnOnZero>
void zaxpy_vyr(const i64* np, const vek_complex16* alpha, const vek_complex16* xp, const i64* incxp,
               vek_complex16* yp, const i64* incyp) {
  const i64 n = *np;
  if (n <= 0) return;
  const double ar = alpha->re, ai = alpha->im;
  if (QuickReturnOnZero && is_zero(*alpha)) return;
  const scalar_regs<double> a(ar, ai);
  const i64 incx = *incxp, incy = *incyp;
  const double* x = reinterpret_cast<const double*>(xp);
  double* y = reinterpret_cast<double*>(yp);
  // Strided: one element at a time, each stored before the next is read.
  if (incx != 1 || incy != 1) return axpy_strided<y_last, 1>(n, a, x, incx, y, incy);
  // Contiguous at any alignment, with unaligned accesses and no peel.
  const auto f = update_with<y_first>(a);
  direct_src<double, false> xs{x};
  i64 left = n;
  blocked<16>(left, [&]<int K>(step_of<K>) {
    update_run<double, K, false>(xs, y, f);
    y += 2 * K;
  });
}

}  // namespace
}  // namespace vek::cupdate

using vek::cupdate::caxpy_wep;
using vek::cupdate::zaxpy_vyr;
using vek::cupdate::zaxpy_wep;

// clang-format off
VEK_API void vek_blas_qj_xcaxpy_wep(const vek_int* n, const vek_complex8* alpha, const vek_complex8* x, const vek_int* incx, vek_complex8* y, const vek_int* incy) { caxpy_wep<true>(n, alpha, x, incx, y, incy); }
VEK_API void vek_blas_qj_xcaxpy_a_wep(const vek_int* n, const vek_complex8* alpha, const vek_complex8* x, const vek_int* incx, vek_complex8* y, const vek_int* incy) { caxpy_wep<false>(n, alpha, x, incx, y, incy); }
VEK_API void vek_blas_qj_xzaxpy_wep(const vek_int* n, const vek_complex16* alpha, const vek_complex16* x, const vek_int* incx, vek_complex16* y, const vek_int* incy) { zaxpy_wep<true>(n, alpha, x, incx, y, incy); }
VEK_API void vek_blas_qj_xzaxpy_a_wep(const vek_int* n, const vek_complex16* alpha, const vek_complex16* x, const vek_int* incx, vek_complex16* y, const vek_int* incy) { zaxpy_wep<false>(n, alpha, x, incx, y, incy); }
VEK_API void vek_blas_qj_xzaxpy_vyr(const vek_int* n, const vek_complex16* alpha, const vek_complex16* x, const vek_int* incx, vek_complex16* y, const vek_int* incy) { zaxpy_vyr<true>(n, alpha, x, incx, y, incy); }
VEK_API void vek_blas_qj_xzaxpy_a_vyr(const vek_int* n, const vek_complex16* alpha, const vek_complex16* x, const vek_int* incx, vek_complex16* y, const vek_int* incy) { zaxpy_vyr<false>(n, alpha, x, incx, y, incy); }
// clang-format on
