// Complex axpby, y := alpha·x + beta·y, in single and double complex. One algorithm for the three
// builds: a strided path one element at a time, and a contiguous path in blocks of 8 elements,
// pairs and a last element. With beta zero, y is stored only, never read, on every path.
// The single- and double-complex builds differ only in how the contiguous path adds the two
// products (Q1..Q4 are the products of beta with y, as P1..P4 are those of alpha with x). The
// double-complex builds for both processor families are one and the same code: their results
// are bitwise equal by construction.
#include "blas/kernel/qj/level1/level1.h"
#include "blas/kernel/qj/level1/r9d/complex_update.hpp"
#include "common/scalar.hpp"

namespace vek::cupdate {
namespace {

// ---- orders of addition of one element ----

// contiguous, single complex: ((P1 - P2) + Q1) - Q2, ((P3 + P4) + Q3) + Q4
struct beta_terms_after {
  template <class R>
  static vec_t<R> apply(const scalar_regs<R>& a, const scalar_regs<R>& b, vec_t<R> x, vec_t<R> y) {
    sse::pin(y);
    return sse::add(sse::add(product(a, x), sse::mul(b.re_re, y)), sse::mul(b.nim_im, swap_copy(y)));
  }
};

// contiguous, double complex: (P1 - P2) + (Q1 - Q2), (P3 + P4) + (Q3 + Q4)
struct products_paired {
  template <class R>
  static vec_t<R> apply(const scalar_regs<R>& a, const scalar_regs<R>& b, vec_t<R> x, vec_t<R> y) {
    return sse::add(product(a, x), product(b, y));
  }
};

// strided: ((Q1 + P1) - Q2) - P2, ((Q3 + P3) + Q4) + P4
struct interleaved {
  template <class R>
  static vec_t<R> apply(const scalar_regs<R>& a, const scalar_regs<R>& b, vec_t<R> x, vec_t<R> y) {
    sse::pin(x);
    sse::pin(y);
    const vec_t<R> first = sse::add(sse::mul(b.re_re, y), sse::mul(a.re_re, x));
    return sse::add(sse::add(first, sse::mul(b.nim_im, swap_copy(y))), sse::mul(a.nim_im, swap_copy(x)));
  }
};

// Calls f with the alignment of x and y as compile-time flags.
template <class F> inline void by_alignment(bool ax, bool ay, F&& f) {
  if (ax) {
    if (ay) f(std::true_type{}, std::true_type{});
    else f(std::true_type{}, std::false_type{});
  } else {
    if (ay) f(std::false_type{}, std::true_type{});
    else f(std::false_type{}, std::false_type{});
  }
}

template <class R, class ContiguousOrder>
void axpby(const i64* np, const complex_t<R>* alpha, const complex_t<R>* xp, const i64* incxp,
           const complex_t<R>* beta, complex_t<R>* yp, const i64* incyp) {
  const i64 n = *np;
  if (n <= 0) return;
  const R ar = alpha->re, ai = alpha->im, br = beta->re, bi = beta->im;
  if (is_zero(*alpha) && is_one(*beta)) return;
  const bool beta_zero = is_zero(*beta);
  const scalar_regs<R> a(ar, ai), b(br, bi);
  const i64 incx = *incxp, incy = *incyp;
  const R* x = reinterpret_cast<const R*>(xp);
  R* y = reinterpret_cast<R*>(yp);
  const auto scaled = [&a](vec_t<R> xv) { return product(a, xv); };

  if (incx != 1 || incy != 1 || !on_8(x) || !on_8(y)) {
    // Strided: one element at a time in increasing i, each stored before the next is read.
    x += 2 * start_offset(n, incx);
    y += 2 * start_offset(n, incy);
    const i64 sx = 2 * incx, sy = 2 * incy;
    const auto f = [&](vec_t<R> xv, vec_t<R> yv) { return interleaved::apply(a, b, xv, yv); };
    for (i64 i = 0; i < n; ++i, x += sx, y += sy) {
      if (beta_zero) store_strided<R, 1>(x, sx, y, sy, scaled);
      else update_strided<R, 1>(x, sx, y, sy, f);
    }
    return;
  }

  i64 left = n;
  if (!beta_zero) {
    // Every access aligned where its vector is on a 16-byte boundary, unaligned otherwise.
    const auto f = [&](vec_t<R> xv, vec_t<R> yv) { return ContiguousOrder::apply(a, b, xv, yv); };
    by_alignment(!past_8(x), !past_8(y), [&](auto ax, auto ay) {
      direct_src<R, decltype(ax)::value> xs{x};
      blocked<8>(left, [&]<int K>(step_of<K>) {
        update_run<R, K, decltype(ay)::value>(xs, y, f);
        y += 2 * K;
      });
    });
    return;
  }
  // beta zero, y stored only.
  if (past_8(y)) {
    if constexpr (per<R> == 1) {
      // Straddling pairs of y in blocks of 8, then single pairs.
      const auto loop = [](i64& pairs, auto&& step) { blocked_singles<8>(pairs, step); };
      if (past_8(x)) product_straddled<true>(n, ar, ai, x, y, loop);
      else product_straddled<false>(n, ar, ai, x, y, loop);
      return;
    } else {
      // Element 0 alone; the stores of the rest are aligned.
      direct_src<R, false> one{x};
      store_run<R, 1, false>(one, y, scaled);
      x += 2;
      y += 2;
      if (--left == 0) return;
    }
  }
  if (!past_8(x)) {
    direct_src<R, true> xs{x};
    blocked<8>(left, [&]<int K>(step_of<K>) {
      store_run<R, K, true>(xs, y, scaled);
      y += 2 * K;
    });
    return;
  }
  // x 8 bytes past a boundary, read through aligned loads shifted by 8 bytes: the elements that
  // such loads reach in whole registers, then the last one or two.
  shifted_src<R> xs(x);
  i64 c = left - 1;
  blocked<8, per<R>>(c, [&]<int K>(step_of<K>) {
    store_run<R, K, true>(xs, y, scaled);
    y += 2 * K;
  });
  if constexpr (per<R> == 1) {
    sse::store(y, scaled(xs.last()));
  } else {
    if (c == 1) sse::store(y, scaled(xs.last_pair()));
    else store_one(y, scaled(xs.last_alone()));
  }
}

}  // namespace
}  // namespace vek::cupdate

using vek::cupdate::axpby;
using vek::cupdate::beta_terms_after;
using vek::cupdate::products_paired;

// clang-format off
VEK_API void vek_blas_qj_caxpby_wep(const vek_int* n, const vek_complex8* alpha, const vek_complex8* x, const vek_int* incx, const vek_complex8* beta, vek_complex8* y, const vek_int* incy) { axpby<float, beta_terms_after>(n, alpha, x, incx, beta, y, incy); }
VEK_API void vek_blas_qj_zaxpby_wep(const vek_int* n, const vek_complex16* alpha, const vek_complex16* x, const vek_int* incx, const vek_complex16* beta, vek_complex16* y, const vek_int* incy) { axpby<double, products_paired>(n, alpha, x, incx, beta, y, incy); }
VEK_API void vek_blas_qj_zaxpby_vyr(const vek_int* n, const vek_complex16* alpha, const vek_complex16* x, const vek_int* incx, const vek_complex16* beta, vek_complex16* y, const vek_int* incy) { axpby<double, products_paired>(n, alpha, x, incx, beta, y, incy); }
// clang-format on
