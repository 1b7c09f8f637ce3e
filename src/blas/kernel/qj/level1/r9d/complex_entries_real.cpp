// The complex entries that reduce to a real kernel: scaling by a real (csscal, zdscal), the sum
// of absolute parts (scasum, dzasum) and copy (xccopy, xzcopy).
//
// A unit-stride complex vector is a unit-stride vector of 2n reals with real and imaginary parts
// alternating, so that case goes to the real kernel with a local length 2n and local increments 1
// (the caller's scalar and vector addresses unchanged). Other increments run the loops here, where
// elements travel through load and store as raw bytes: vectors may lie at any address, and a copy
// keeps every bit.
#include <cmath>

#include "blas/kernel/qj/level1/level1.h"
#include "common/scalar.hpp"
#include "common/unaligned.hpp"

namespace vek::entries {
namespace {

template <class C>
struct real_kernels;
template <>
struct real_kernels<vek_complex8> {
  static constexpr auto scal = vek_blas_qj_sscal;
  static constexpr auto asum = vek_blas_qj_sasum;
  static constexpr auto copy = vek_blas_qj_xscopy;
};
template <>
struct real_kernels<vek_complex16> {
  static constexpr auto scal = vek_blas_qj_dscal;
  static constexpr auto asum = vek_blas_qj_dasum;
  static constexpr auto copy = vek_blas_qj_xdcopy;
};

// x_i := alpha·x_i, both parts scaled by the real alpha. Other increments visit x + k·|incx|
// in increasing k, so a negative increment scales the same elements as its absolute value, and
// an increment of zero scales x[0] n times.
template <class C>
void scale_by_real(const i64* np, const part_t<C>* alpha, C* x, const i64* incxp) {
  using R = part_t<C>;
  const i64 n = *np;
  if (n <= 0) return;
  const i64 incx = *incxp;
  if (incx == 1) {
    const i64 reals = 2 * n, one = 1;
    real_kernels<C>::scal(&reals, alpha, reinterpret_cast<R*>(x), &one);
    return;
  }
  const i64 step = incx < 0 ? -incx : incx;
  const R a = *alpha;
  auto scale = [a](C* p) { store(p, mul(load(p), a)); };
  i64 k = 0;
  for (; k + 2 <= n; k += 2) {
    scale(x + k * step);
    scale(x + (k + 1) * step);
  }
  if (k < n) scale(x + k * step);
}

// Sum of t_k = |Re e_k| + |Im e_k| (sign bits cleared, one rounded addition) over the strided
// vector, e_0 at the highest address for a negative increment. The partial sums P_0 .. P_(Sums-1)
// start at +0 and t_(g·Sums + r) joins P_r over the whole groups; the even-numbered sums are
// combined in a balanced tree, then the odd-numbered ones, then the two; the terms past the last
// whole group follow one at a time. Fewer than Sums elements, or an increment of zero when
// ZeroIncrementRunning, give one running sum in element order instead (with two sums and one
// element both forms give +0 + t_0).
template <class C, int Sums, bool ZeroIncrementRunning>
part_t<C> sum_of_abs(const i64* np, const C* x, const i64* incxp) {
  using R = part_t<C>;
  const i64 n = *np;
  if (n == 0) return R(0);
  const i64 incx = *incxp;
  if (incx == 1) {
    // For n < 0 the real kernel answers +0 itself.
    const i64 reals = 2 * n, one = 1;
    return real_kernels<C>::asum(&reals, reinterpret_cast<const R*>(x), &one);
  }
  if (n < 0) return R(0);
  x += start_offset(n, incx);
  auto term = [x, incx](i64 k) {
    const C e = load(x + k * incx);
    return std::fabs(e.re) + std::fabs(e.im);
  };
  R s = R(0);
  i64 k = 0;
  if (n >= Sums && !(ZeroIncrementRunning && incx == 0)) {
    R p[Sums] = {};
    for (; k + Sums <= n; k += Sums)
      for (int r = 0; r < Sums; ++r) p[r] += term(k + r);
    static_assert(Sums == 2 || Sums == 8, "combination tree written for two and eight sums");
    if constexpr (Sums == 2)
      s = p[0] + p[1];
    else
      s = ((p[0] + p[2]) + (p[4] + p[6])) + ((p[1] + p[3]) + (p[5] + p[7]));
  }
  for (; k < n; ++k) s += term(k);
  return s;
}

// y_i := x_i in increasing i, both vectors walked as strided vectors; with incy = 0, y[0] ends
// holding element n - 1 of x.
template <class C>
void copy(const i64* np, const C* x, const i64* incxp, C* y, const i64* incyp) {
  using R = part_t<C>;
  const i64 n = *np;
  if (n <= 0) return;
  const i64 incx = *incxp, incy = *incyp;
  if (incx == 1 && incy == 1) {
    const i64 reals = 2 * n, one = 1;
    real_kernels<C>::copy(&reals, reinterpret_cast<const R*>(x), &one, reinterpret_cast<R*>(y), &one);
    return;
  }
  x += start_offset(n, incx);
  y += start_offset(n, incy);
  i64 i = 0;
  for (; i + 2 <= n; i += 2) {
    store(y + i * incy, load(x + i * incx));
    store(y + (i + 1) * incy, load(x + (i + 1) * incx));
  }
  if (i < n) store(y + i * incy, load(x + i * incx));
}

}  // namespace
}  // namespace vek::entries

using namespace vek::entries;

VEK_API void vek_blas_qj_csscal(const vek_int* n, const float* alpha, vek_complex8* x, const vek_int* incx) { scale_by_real(n, alpha, x, incx); }
VEK_API void vek_blas_qj_zdscal(const vek_int* n, const double* alpha, vek_complex16* x, const vek_int* incx) { scale_by_real(n, alpha, x, incx); }
VEK_API float vek_blas_qj_scasum(const vek_int* n, const vek_complex8* x, const vek_int* incx) { return sum_of_abs<vek_complex8, 2, false>(n, x, incx); }
VEK_API double vek_blas_qj_dzasum(const vek_int* n, const vek_complex16* x, const vek_int* incx) { return sum_of_abs<vek_complex16, 8, true>(n, x, incx); }
VEK_API void vek_blas_qj_xccopy(const vek_int* n, const vek_complex8* x, const vek_int* incx, vek_complex8* y, const vek_int* incy) { copy(n, x, incx, y, incy); }
VEK_API void vek_blas_qj_xzcopy(const vek_int* n, const vek_complex16* x, const vek_int* incx, vek_complex16* y, const vek_int* incy) { copy(n, x, incx, y, incy); }
