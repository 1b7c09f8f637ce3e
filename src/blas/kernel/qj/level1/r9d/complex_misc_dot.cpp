// Complex dot products, sum of x_i·y_i and sum of conj(x_i)·y_i, in the builds _wep and _vyr.
//
// For one pair of elements the four products are RR = xr·yr, II = xi·yi, RI = xr·yi and
// IR = xi·yr, each rounded once. The kernels keep partial sums of each kind and combine them at
// the end; which partial sum a product joins and the order of the combination fix the bits of
// the result, and they differ between the kernels, their builds and their paths. The vector loops
// keep every partial sum in a lane of its own: a "prod" register sums x·y lane by lane, giving
// (RR, II), and a "cross" register sums x times y with its parts exchanged, giving (RI, IR).
#include "blas/kernel/qj/level1/level1.h"
#include "blas/kernel/qj/level1/r9d/complex_misc.hpp"

namespace vek::cplx {
namespace {

// Whether x enters conjugated.
enum class conj { none, x };

// ---------------------------------------------------------------------------------------------
// Double complex. Eight partial sums: the four kinds for the even positions (set E) and for the
// odd positions (set O), each product joining its set in increasing position.

struct zset {
  sse::d2 prod = sse::zero<double>();   // (RR, II)
  sse::d2 cross = sse::zero<double>();  // (RI, IR)
  void add(sse::d2 x, sse::d2 y) {
    prod = sse::add(prod, sse::mul(x, y));
    cross = sse::add(cross, sse::mul(x, sse::swap_parts(y)));
  }
};

struct zsums {
  zset even, odd;
};

// RR = RR_E + RR_O and likewise for each kind; then the conjugated dot is (RR + II, RI - IR)
// and the unconjugated one (RR - II, IR + RI).
template <conj Conj>
void zfinish(vek_complex16* result, const zsums& s) {
  const sse::d2 prod = sse::add(s.even.prod, s.odd.prod);
  const sse::d2 cross = sse::add(s.even.cross, s.odd.cross);
  const double rr = lane0(prod), ii = lane1(prod), ri = lane0(cross), ir = lane1(cross);
  if constexpr (Conj == conj::x)
    store(result, vek_complex16{rr + ii, ri - ir});
  else
    store(result, vek_complex16{rr - ii, ir + ri});
}

// Positions 0 .. count-1 of two runs of consecutive elements, each into the set of its parity.
// The unrolled steps hold whole pairs, so they do not move a product out of its set. The sums
// travel by value: held in registers, they cannot alias the vectors being read.
template <bool Aligned>
zsums zparity_run(zsums s, const vek_complex16* x, const vek_complex16* y, i64 count) {
  auto ld = [](const vek_complex16* p) { return held(Aligned ? load_parts<double>(p) : loadu_parts<double>(p)); };
  i64 i = 0;
  for (; i + 4 <= count; i += 4) {
    s.even.add(ld(x + i), ld(y + i));
    s.odd.add(ld(x + i + 1), ld(y + i + 1));
    s.even.add(ld(x + i + 2), ld(y + i + 2));
    s.odd.add(ld(x + i + 3), ld(y + i + 3));
  }
  for (; i + 2 <= count; i += 2) {
    s.even.add(ld(x + i), ld(y + i));
    s.odd.add(ld(x + i + 1), ld(y + i + 1));
  }
  if (i < count) s.even.add(ld(x + i), ld(y + i));
  return s;
}

// Elements 0 .. n-1 of two strided vectors (x and y at their element 0), in element order: by
// parity, or all of them into set E.
zsums zstrided(zsums s, const vek_complex16* x, i64 incx, const vek_complex16* y, i64 incy, i64 n,
               bool by_parity) {
  if (!by_parity) {
    for (i64 i = 0; i < n; ++i) s.even.add(loadu_parts<double>(x + i * incx), loadu_parts<double>(y + i * incy));
    return s;
  }
  i64 i = 0;
  for (; i + 2 <= n; i += 2) {
    s.even.add(loadu_parts<double>(x + i * incx), loadu_parts<double>(y + i * incy));
    s.odd.add(loadu_parts<double>(x + (i + 1) * incx), loadu_parts<double>(y + (i + 1) * incy));
  }
  if (i < n) s.even.add(loadu_parts<double>(x + i * incx), loadu_parts<double>(y + i * incy));
  return s;
}

template <conj Conj>
void zdot_wep(vek_complex16* result, const i64* np, const vek_complex16* x, const i64* incxp,
              const vek_complex16* y, const i64* incyp) {
  store(result, vek_complex16{0.0, 0.0});
  const i64 n = *np;
  if (n <= 0) return;
  const i64 incx = *incxp, incy = *incyp;
  zsums s;
  if (unit_pair(incx, incy) && on_boundary(x, 8) && on_boundary(y, 8)) {
    if (on_boundary(x, 16) && on_boundary(y, 16)) {
      s = zparity_run<true>(s, x, y, n);
    } else {
      // One vector straddles 16-byte units: the first n - 1 positions go by parity and the
      // last position joins set E after them, whatever its parity.
      s = zparity_run<false>(s, x, y, n - 1);
      s.even.add(loadu_parts<double>(x + n - 1), loadu_parts<double>(y + n - 1));
    }
  } else {
    x += start_offset(n, incx);
    y += start_offset(n, incy);
    // Every element of a vector shares the offset of x (or y) within 16 bytes.
    s = zstrided(s, x, incx, y, incy, n, incy != 0 && on_boundary(x, 16) && on_boundary(y, 16));
  }
  zfinish<Conj>(result, s);
}

// The parts of one element's product, formed before they join any sum.
template <conj Conj>
void zterm(const vek_complex16* xp, const vek_complex16* yp, double& t_re, double& t_im) {
  const vek_complex16 a = load(xp), b = load(yp);
  const double rr = a.re * b.re, ii = a.im * b.im, ri = a.re * b.im, ir = a.im * b.re;
  if constexpr (Conj == conj::x) {
    t_re = rr + ii;
    t_im = ri - ir;
  } else {
    t_re = rr - ii;
    t_im = ri + ir;
  }
}

template <conj Conj>
void zdot_vyr(vek_complex16* result, const i64* np, const vek_complex16* x, const i64* incxp,
              const vek_complex16* y, const i64* incyp) {
  store(result, vek_complex16{0.0, 0.0});
  const i64 n = *np;
  if (n <= 0) return;
  const i64 incx = *incxp, incy = *incyp;
  if (incx == 1 && incy == 1) {
    // Any alignment: the eight sums of the _wep build with the parity rule exact.
    zfinish<Conj>(result, zparity_run<false>(zsums{}, x, y, n));
    return;
  }
  x += start_offset(n, incx);
  y += start_offset(n, incy);
  double re = 0.0, im = 0.0, t_re, t_im;
  if (n >= 2 && incx != 0 && incy != 0) {
    double re_even = 0.0, im_even = 0.0, re_odd = 0.0, im_odd = 0.0;
    const i64 pairs_end = n & ~i64{1};
    for (i64 i = 0; i < pairs_end; i += 2) {
      zterm<Conj>(x + i * incx, y + i * incy, t_re, t_im);
      re_even += t_re;
      im_even += t_im;
      zterm<Conj>(x + (i + 1) * incx, y + (i + 1) * incy, t_re, t_im);
      re_odd += t_re;
      im_odd += t_im;
    }
    re = re_even + re_odd;
    im = im_even + im_odd;
    if (n & 1) {
      zterm<Conj>(x + (n - 1) * incx, y + (n - 1) * incy, t_re, t_im);
      re += t_re;
      im += t_im;
    }
  } else {
    for (i64 i = 0; i < n; ++i) {
      zterm<Conj>(x + i * incx, y + i * incy, t_re, t_im);
      re += t_re;
      im += t_im;
    }
  }
  store(result, vek_complex16{re, im});
}

// ---------------------------------------------------------------------------------------------
// Single complex, _wep build. Products and sums in single precision. A register holds the sums
// of two places at once: the lower half (RR, II) or (RI, IR) of one place, the upper half of the
// other.

struct cplaces {
  sse::f4 prod = sse::zero<float>();
  sse::f4 cross = sse::zero<float>();
  void add(sse::f4 x, sse::f4 y) {
    prod = sse::add(prod, sse::mul(x, y));
    cross = sse::add(cross, sse::mul(x, sse::swap_parts(y)));
  }
};

// prod and cross hold the combined (RR, II) and (RI, IR) in their lower halves; the
// unconjugated dot is (RR - II, RI + IR), the conjugated one (RR + II, RI - IR).
template <conj Conj>
void cfinish(vek_complex8* result, sse::f4 prod, sse::f4 cross) {
  const float rr = lane0(prod), ii = lane1(prod), ri = lane0(cross), ir = lane1(cross);
  if constexpr (Conj == conj::x)
    store(result, vek_complex8{rr + ii, ri - ir});
  else
    store(result, vek_complex8{rr - ii, ri + ir});
}

// Sixteen sums in four slots: s01 holds slots 0 and 1, s23 slots 2 and 3.
struct cslots {
  cplaces s01, s23;
};

// Contiguous path, x on a 16-byte boundary: in a group of four consecutive elements the element
// at offset j joins slot j; a last pair goes to slots 0 and 1 and a last single element to slot 0.
template <bool YAligned>
cslots cslots_run(cslots s, const vek_complex8* x, const vek_complex8* y, i64 n) {
  cplaces &s01 = s.s01, &s23 = s.s23;
  auto ldx = [](const vek_complex8* p) { return held(load_parts<float>(p)); };
  auto ldy = [](const vek_complex8* p) { return held(YAligned ? load_parts<float>(p) : loadu_parts<float>(p)); };
  i64 i = 0;
  for (; i + 8 <= n; i += 8) {
    s01.add(ldx(x + i), ldy(y + i));
    s23.add(ldx(x + i + 2), ldy(y + i + 2));
    s01.add(ldx(x + i + 4), ldy(y + i + 4));
    s23.add(ldx(x + i + 6), ldy(y + i + 6));
  }
  if (i + 4 <= n) {
    s01.add(ldx(x + i), ldy(y + i));
    s23.add(ldx(x + i + 2), ldy(y + i + 2));
    i += 4;
  }
  if (i + 2 <= n) {
    s01.add(ldx(x + i), ldy(y + i));
    i += 2;
  }
  if (i < n) s01.add(sse::load_pair(x + i), sse::load_pair(y + i));
  return s;
}

template <conj Conj>
void cdot_wep(vek_complex8* result, const i64* np, const vek_complex8* x, const i64* incxp,
              const vek_complex8* y, const i64* incyp) {
  i64 n = *np;
  if (n <= 0) {
    store(result, vek_complex8{0.0f, 0.0f});
    return;
  }
  const i64 incx = *incxp, incy = *incyp;
  sse::f4 prod, cross;
  if (unit_pair(incx, incy) && on_boundary(x, 8)) {
    cslots s;
    if (!on_boundary(x, 16)) {
      // The first element alone into slot 0, so that x continues on a 16-byte boundary.
      s.s01.add(sse::load_pair(x), sse::load_pair(y));
      ++x;
      ++y;
      --n;
    }
    s = on_boundary(y, 16) ? cslots_run<true>(s, x, y, n) : cslots_run<false>(s, x, y, n);
    // K_A = K_0 + K_2 and K_B = K_1 + K_3 for every kind, then K_A + K_B.
    prod = fold_halves(sse::add(s.s01.prod, s.s23.prod));
    cross = fold_halves(sse::add(s.s01.cross, s.s23.cross));
  } else {
    // Strided path: set E in the lower half, set O in the upper half; K = K_E + K_O.
    x += start_offset(n, incx);
    y += start_offset(n, incy);
    cplaces s;
    i64 i = 0;
    for (; i + 2 <= n; i += 2)
      s.add(load8x2(x + i * incx, x + (i + 1) * incx), load8x2(y + i * incy, y + (i + 1) * incy));
    if (i < n) s.add(sse::load_pair(x + i * incx), sse::load_pair(y + i * incy));
    prod = fold_halves(s.prod);
    cross = fold_halves(s.cross);
  }
  cfinish<Conj>(result, prod, cross);
}

}  // namespace
}  // namespace vek::cplx

using vek::cplx::conj;

VEK_API void vek_blas_qj_cdotu_wep(vek_complex8* r, const vek_int* n, const vek_complex8* x, const vek_int* incx, const vek_complex8* y, const vek_int* incy) { vek::cplx::cdot_wep<conj::none>(r, n, x, incx, y, incy); }
VEK_API void vek_blas_qj_xcdotc_wep(vek_complex8* r, const vek_int* n, const vek_complex8* x, const vek_int* incx, const vek_complex8* y, const vek_int* incy) { vek::cplx::cdot_wep<conj::x>(r, n, x, incx, y, incy); }
VEK_API void vek_blas_qj_zdotu_wep(vek_complex16* r, const vek_int* n, const vek_complex16* x, const vek_int* incx, const vek_complex16* y, const vek_int* incy) { vek::cplx::zdot_wep<conj::none>(r, n, x, incx, y, incy); }
VEK_API void vek_blas_qj_zdotc_wep(vek_complex16* r, const vek_int* n, const vek_complex16* x, const vek_int* incx, const vek_complex16* y, const vek_int* incy) { vek::cplx::zdot_wep<conj::x>(r, n, x, incx, y, incy); }
VEK_API void vek_blas_qj_zdotu_vyr(vek_complex16* r, const vek_int* n, const vek_complex16* x, const vek_int* incx, const vek_complex16* y, const vek_int* incy) { vek::cplx::zdot_vyr<conj::none>(r, n, x, incx, y, incy); }
VEK_API void vek_blas_qj_zdotc_vyr(vek_complex16* r, const vek_int* n, const vek_complex16* x, const vek_int* incx, const vek_complex16* y, const vek_int* incy) { vek::cplx::zdot_vyr<conj::x>(r, n, x, incx, y, incy); }
