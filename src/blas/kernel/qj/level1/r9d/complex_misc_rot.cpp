// Plane rotations of complex vectors: with real c and s (csrot, zdrot) and with real c and
// complex s (crot, zrot).
//
// Each part of each result is a fixed expression of rounded products, so every path computes the
// same values: the unit-stride path does the work of one or two elements per register, lane by
// lane, and the strided path one element at a time in element order, which is also what an
// increment of zero needs (each element reads the previous update of the shared element).
#include "blas/kernel/qj/level1/level1.h"
#include "blas/kernel/qj/level1/r9d/complex_misc.hpp"

namespace vek::cplx {
namespace {

// ---------------------------------------------------------------------------------------------
// Real c and s: x' = c·x + s·y and y' = c·y - s·x, the real and imaginary parts alike. On unit
// strides the two vectors are therefore rotated as 2n reals each.

template <class C>
void rot_real(const i64* np, C* x, const i64* incxp, C* y, const i64* incyp, const part_t<C>* cp,
              const part_t<C>* sp) {
  using R = part_t<C>;
  const i64 n = *np;
  if (n <= 0) return;
  const i64 incx = *incxp, incy = *incyp;
  const R c = *cp, s = *sp;
  auto rotate_scalar = [c, s](R* xp, R* yp) {
    const R a = load(xp), b = load(yp);
    const R na = c * a + s * b, nb = c * b - s * a;
    store(xp, na);
    store(yp, nb);
  };
  if (unit_pair(incx, incy)) {
    R* xr = reinterpret_cast<R*>(x);
    R* yr = reinterpret_cast<R*>(y);
    const i64 reals = 2 * n;
    constexpr i64 lanes = 16 / sizeof(R);
    const auto cv = sse::splat(c), sv = sse::splat(s);
    auto rotate = [&](i64 i) {
      const auto a = loadu_parts<R>(xr + i), b = loadu_parts<R>(yr + i);
      sse::storeu_as(xr + i, sse::add(sse::mul(cv, a), sse::mul(sv, b)));
      sse::storeu_as(yr + i, sse::sub(sse::mul(cv, b), sse::mul(sv, a)));
    };
    i64 i = 0;
    for (; i + 2 * lanes <= reals; i += 2 * lanes) {
      rotate(i);
      rotate(i + lanes);
    }
    for (; i + lanes <= reals; i += lanes) rotate(i);
    for (; i < reals; ++i) rotate_scalar(xr + i, yr + i);
    return;
  }
  C* xe = x + start_offset(n, incx);
  C* ye = y + start_offset(n, incy);
  for (i64 i = 0; i < n; ++i) {
    R* xp = reinterpret_cast<R*>(xe + i * incx);
    R* yp = reinterpret_cast<R*>(ye + i * incy);
    rotate_scalar(xp, yp);
    rotate_scalar(xp + 1, yp + 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Complex s = (sr, si): x' = c·x + s·y and y' = c·y - conj(s)·x. The real parts are
//   x'.re = (c·xr + sr·yr) - si·yi        y'.re = (c·yr - sr·xr) - si·xi
// and the imaginary parts take the two products with s in one of two orders:
//   real part of s first:      x'.im = (c·xi + sr·yi) + si·yr   y'.im = (c·yi - sr·xi) + si·xr
//   imaginary part of s first: x'.im = (c·xi + si·yr) + sr·yi   y'.im = (c·yi + si·xr) - sr·xi

enum class sine_first { real_part, imag_part };

template <sine_first First, class R>
void rotate_element(R c, R sr, R si, R& xr, R& xi, R& yr, R& yi) {
  const R nxr = (c * xr + sr * yr) - si * yi;
  const R nyr = (c * yr - sr * xr) - si * xi;
  R nxi, nyi;
  if constexpr (First == sine_first::real_part) {
    nxi = (c * xi + sr * yi) + si * yr;
    nyi = (c * yi - sr * xi) + si * xr;
  } else {
    nxi = (c * xi + si * yr) + sr * yi;
    nyi = (c * yi + si * xr) - sr * xi;
  }
  xr = nxr;
  xi = nxi;
  yr = nyr;
  yi = nyi;
}

// The same expressions for every element of a register: addsub subtracts in the real lanes and
// adds in the imaginary lanes, which is the sign pattern of the second product in each order.
template <sine_first First, class R>
struct rotate_vector {
  using v = sse::reg<R>;
  v c, sr, si, s, s_swapped;  // s = (sr, si) and (si, sr) in every element
  rotate_vector(R c_, R sr_, R si_)
      : c(sse::splat(c_)), sr(sse::splat(sr_)), si(sse::splat(si_)), s(parts(sr_, si_)), s_swapped(parts(si_, sr_)) {}
  // (re, im) in every element.
  static sse::f4 parts(float re, float im) { return sse::set_lanes(re, im, re, im); }
  static sse::d2 parts(double re, double im) { return sse::set_lanes(re, im); }
  void operator()(v& x, v& y) const {
    v nx, ny;
    if constexpr (First == sine_first::real_part) {
      // x' = (c·x + sr·y) -+ si·(yi, yr);  y' = (c·y - sr·x) -+ si·(xi, xr)
      nx = sse::addsub(sse::add(sse::mul(c, x), sse::mul(sr, y)), sse::mul(si, sse::swap_parts(y)));
      ny = sse::addsub(sse::sub(sse::mul(c, y), sse::mul(sr, x)), sse::mul(si, sse::swap_parts(x)));
    } else {
      // x' = (c·x + (sr, si)·yr) -+ (si, sr)·yi;  y' = (c·y -+ (sr, si)·xr) - (si, sr)·xi
      nx = sse::addsub(sse::add(sse::mul(c, x), sse::mul(s, sse::dup_re(y))), sse::mul(s_swapped, sse::dup_im(y)));
      ny = sse::sub(sse::addsub(sse::mul(c, y), sse::mul(s, sse::dup_re(x))), sse::mul(s_swapped, sse::dup_im(x)));
    }
    x = nx;
    y = ny;
  }
};

template <sine_first First, class C>
void rot_complex(const i64* np, C* x, const i64* incxp, C* y, const i64* incyp, const part_t<C>* cp,
                 const C* sp) {
  using R = part_t<C>;
  const i64 n = *np;
  if (n <= 0) return;
  const i64 incx = *incxp, incy = *incyp;
  const R c = *cp;
  const C s = load(sp);
  auto rotate_scalar = [&](C* xp, C* yp) {
    C a = load(xp), b = load(yp);
    rotate_element<First>(c, s.re, s.im, a.re, a.im, b.re, b.im);
    store(xp, a);
    store(yp, b);
  };
  if (unit_pair(incx, incy)) {
    const rotate_vector<First, R> rotate(c, s.re, s.im);
    constexpr i64 per = elems<R>;
    auto step = [&](i64 i) {
      auto a = loadu_parts<R>(x + i), b = loadu_parts<R>(y + i);
      rotate(a, b);
      sse::storeu_as(x + i, a);
      sse::storeu_as(y + i, b);
    };
    i64 i = 0;
    for (; i + 2 * per <= n; i += 2 * per) {
      step(i);
      step(i + per);
    }
    for (; i + per <= n; i += per) step(i);
    for (; i < n; ++i) rotate_scalar(x + i, y + i);
    return;
  }
  x += start_offset(n, incx);
  y += start_offset(n, incy);
  for (i64 i = 0; i < n; ++i) rotate_scalar(x + i * incx, y + i * incy);
}

}  // namespace
}  // namespace vek::cplx

using vek::cplx::sine_first;

VEK_API void vek_blas_qj_xcsrot(const vek_int* n, vek_complex8* x, const vek_int* incx, vek_complex8* y, const vek_int* incy, const float* c, const float* s) { vek::cplx::rot_real(n, x, incx, y, incy, c, s); }
VEK_API void vek_blas_qj_xzdrot(const vek_int* n, vek_complex16* x, const vek_int* incx, vek_complex16* y, const vek_int* incy, const double* c, const double* s) { vek::cplx::rot_real(n, x, incx, y, incy, c, s); }
VEK_API void vek_blas_qj_xcrot(const vek_int* n, vek_complex8* x, const vek_int* incx, vek_complex8* y, const vek_int* incy, const float* c, const vek_complex8* s) { vek::cplx::rot_complex<sine_first::imag_part>(n, x, incx, y, incy, c, s); }
VEK_API void vek_blas_qj_xzrot(const vek_int* n, vek_complex16* x, const vek_int* incx, vek_complex16* y, const vek_int* incy, const double* c, const vek_complex16* s) { vek::cplx::rot_complex<sine_first::real_part>(n, x, incx, y, incy, c, s); }
