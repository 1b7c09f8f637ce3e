// The complex swap, dot, rotation and norm kernels.
//
// The dots and scnrm2 fix which partial sum every product or square joins and how the sums are
// combined, per path and per build; each is compared bit for bit with a plain scalar model that
// follows those rules literally (block ladders included), over every length up to past the
// largest block, the offsets within 16 bytes that select the paths, and positive, negative and
// zero increments. The element-wise kernels (swap, rotations) and dznrm2 are compared bit for bit
// with element-by-element models in element order. The reference BLAS (64-bit integers) and, for
// the rotations with a complex sine, LAPACK serve as independent oracles within rounding bounds,
// and bit for bit where they compute the same rounded operations (csrot, zdrot).
#include <dlfcn.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;

// The family's facts of each complex type: the offsets past a 16-byte boundary its vectors are
// tried at (and the oracle's result type).
template <class C> struct cx;
template <> struct cx<vek_complex8> {
  using f77 = f77_complex8;
  // Offsets past a 16-byte boundary: aligned, 8 bytes past, and off the 8-byte grid.
  static constexpr size_t offsets[] = {0, 8, 4};
  static constexpr size_t all_offsets[] = {0, 4, 8, 12, 2};
};
template <> struct cx<vek_complex16> {
  using f77 = f77_complex16;
  static constexpr size_t offsets[] = {0, 8, 4};
  static constexpr size_t all_offsets[] = {0, 8, 4, 12};
};
template <class C> using part = vt::real_of<C>;

i64 first(i64 n, i64 inc) { return inc < 0 ? (1 - n) * inc : 0; }
i64 span(i64 n, i64 inc) { return n <= 0 ? 1 : 1 + (n - 1) * std::abs(inc); }
bool unit_pair(i64 incx, i64 incy) { return (incx == 1 && incy == 1) || (incx == -1 && incy == -1); }

struct incs { i64 x, y; };
const incs inc_pairs[] = {{1, 1}, {-1, -1}, {2, 2}, {1, -1}, {0, 1}, {1, 0}, {-2, 3}, {3, -1}};

std::string where(i64 n, incs inc, size_t offx, size_t offy) {
  return "n=" + std::to_string(n) + " incx=" + std::to_string(inc.x) + " incy=" + std::to_string(inc.y) +
         " x+" + std::to_string(offx) + " y+" + std::to_string(offy);
}

// Two guarded vectors long enough for n elements at the given increments, filled with random
// parts, and copies of their initial values (the copies are aligned, so models may index them).
template <class C>
struct operands {
  vt::Guarded<C> x, y;
  std::vector<C> x0, y0;
  operands(i64 n, incs inc, size_t offx, size_t offy, vt::Rng& rng)
      : x(span(n, inc.x), offx), y(span(n, inc.y), offy), x0(x.size()), y0(y.size()) {
    rng.fill(x0.data(), x0.size());
    rng.fill(y0.data(), y0.size());
    x.assign(x0);
    y.assign(y0);
  }
  bool intact() const { return x.canaries_intact() && y.canaries_intact(); }
};

template <class C>
bool same_array(const std::vector<C>& a, const std::vector<C>& b, std::string* where_) {
  for (size_t i = 0; i < a.size(); ++i)
    if (!vt::same_bits(a[i], b[i])) {
      *where_ = "element " + std::to_string(i) + ": " + vt::hex(a[i]) + " vs model " + vt::hex(b[i]);
      return false;
    }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Dot models.

template <class R>
struct kinds {
  R rr = 0, ii = 0, ri = 0, ir = 0;
  template <class C>
  void add(const C& a, const C& b) {
    rr = rr + a.re * b.re;
    ii = ii + a.im * b.im;
    ri = ri + a.re * b.im;
    ir = ir + a.im * b.re;
  }
};

enum class conj { none, x };

vek_complex16 zcombine(conj c, const kinds<double>& e, const kinds<double>& o) {
  const double rr = e.rr + o.rr, ii = e.ii + o.ii, ri = e.ri + o.ri, ir = e.ir + o.ir;
  return c == conj::x ? vek_complex16{rr + ii, ri - ir} : vek_complex16{rr - ii, ir + ri};
}

// Double complex, _wep: sets E and O by position parity; on the contiguous path with a vector 8
// bytes past a 16-byte boundary the last position joins E; on the strided path with incy = 0 or
// a vector off 16 bytes everything joins E.
vek_complex16 model_zdot_wep(conj c, i64 n, const std::vector<vek_complex16>& x, size_t offx, i64 incx,
                             const std::vector<vek_complex16>& y, size_t offy, i64 incy) {
  if (n <= 0) return {0.0, 0.0};
  kinds<double> e, o;
  if (unit_pair(incx, incy) && offx % 8 == 0 && offy % 8 == 0) {
    const bool straddles = offx % 16 != 0 || offy % 16 != 0;
    for (i64 p = 0; p < n; ++p) (p % 2 == 0 || (straddles && p == n - 1) ? e : o).add(x[p], y[p]);
  } else {
    const bool all_even = incy == 0 || offx % 16 != 0 || offy % 16 != 0;
    for (i64 i = 0; i < n; ++i)
      (all_even || i % 2 == 0 ? e : o).add(x[first(n, incx) + i * incx], y[first(n, incy) + i * incy]);
  }
  return zcombine(c, e, o);
}

// Double complex, _vyr: unit increments by parity at any alignment; otherwise per-element parts
// t_re, t_im summed in an even and an odd pair (n >= 2, nonzero increments) or in one running pair.
vek_complex16 model_zdot_vyr(conj c, i64 n, const std::vector<vek_complex16>& x, size_t, i64 incx,
                             const std::vector<vek_complex16>& y, size_t, i64 incy) {
  if (n <= 0) return {0.0, 0.0};
  if (incx == 1 && incy == 1) {
    kinds<double> e, o;
    for (i64 p = 0; p < n; ++p) (p % 2 == 0 ? e : o).add(x[p], y[p]);
    return zcombine(c, e, o);
  }
  auto t = [&](i64 i, double& tre, double& tim) {
    const vek_complex16 a = x[first(n, incx) + i * incx], b = y[first(n, incy) + i * incy];
    const double rr = a.re * b.re, ii = a.im * b.im, ri = a.re * b.im, ir = a.im * b.re;
    tre = c == conj::x ? rr + ii : rr - ii;
    tim = c == conj::x ? ri - ir : ri + ir;
  };
  double re = 0.0, im = 0.0, tre, tim;
  if (n >= 2 && incx != 0 && incy != 0) {
    double re_e = 0.0, im_e = 0.0, re_o = 0.0, im_o = 0.0;
    for (i64 i = 0; i + 1 < n; i += 2) {
      t(i, tre, tim);
      re_e = re_e + tre;
      im_e = im_e + tim;
      t(i + 1, tre, tim);
      re_o = re_o + tre;
      im_o = im_o + tim;
    }
    re = re_e + re_o;
    im = im_e + im_o;
    if (n % 2 == 1) {
      t(n - 1, tre, tim);
      re = re + tre;
      im = im + tim;
    }
  } else {
    for (i64 i = 0; i < n; ++i) {
      t(i, tre, tim);
      re = re + tre;
      im = im + tim;
    }
  }
  return {re, im};
}

// Single complex, _wep: the contiguous path follows its block ladder literally (a leading element
// when x is 8 bytes off, blocks of 32 or 16 by whether the offsets agree, then one each of the
// smaller sizes), slot j mod 4 in blocks of 4 or more, slots 0 and 1 in a block of 2, slot 0 for
// a single element; the strided path sets E and O by parity.
vek_complex8 model_cdot_wep(conj c, i64 n, const std::vector<vek_complex8>& x, size_t offx, i64 incx,
                            const std::vector<vek_complex8>& y, size_t offy, i64 incy) {
  if (n <= 0) return {0.0f, 0.0f};
  float rr, ii, ri, ir;
  if (unit_pair(incx, incy) && offx % 8 == 0) {
    kinds<float> slot[4];
    i64 p = 0;
    auto block = [&](i64 size) {
      for (i64 j = 0; j < size; ++j) slot[size >= 4 ? j % 4 : (size == 2 ? j : 0)].add(x[p + j], y[p + j]);
      p += size;
    };
    if (offx % 16 == 8) block(1);
    const i64 big = offx % 16 == offy % 16 ? 32 : 16;
    while (n - p >= big) block(big);
    for (i64 size = big / 2; size >= 1; size /= 2)
      if (n - p >= size) block(size);
    auto ab = [&](float kinds<float>::*k) { return (slot[0].*k + slot[2].*k) + (slot[1].*k + slot[3].*k); };
    rr = ab(&kinds<float>::rr);
    ii = ab(&kinds<float>::ii);
    ri = ab(&kinds<float>::ri);
    ir = ab(&kinds<float>::ir);
  } else {
    kinds<float> e, o;
    for (i64 i = 0; i < n; ++i)
      (i % 2 == 0 ? e : o).add(x[first(n, incx) + i * incx], y[first(n, incy) + i * incy]);
    rr = e.rr + o.rr;
    ii = e.ii + o.ii;
    ri = e.ri + o.ri;
    ir = e.ir + o.ir;
  }
  return c == conj::x ? vek_complex8{rr + ii, ri - ir} : vek_complex8{rr - ii, ri + ir};
}

template <class C>
using dot_fn = void(C*, const i64*, const C*, const i64*, const C*, const i64*);
template <class C>
using dot_model = C (*)(conj, i64, const std::vector<C>&, size_t, i64, const std::vector<C>&, size_t, i64);

// Rounding bound of a dot against an oracle: the sums of the magnitudes of the products.
template <class C>
void expect_near_dot(const C& got, const typename cx<C>::f77& ref, i64 n, const std::vector<C>& x, i64 incx,
                     const std::vector<C>& y, i64 incy, const std::string& ctx) {
  using R = part<C>;
  double mag_re = 0, mag_im = 0;
  for (i64 i = 0; i < n; ++i) {
    const C a = x[first(n, incx) + i * incx], b = y[first(n, incy) + i * incy];
    mag_re += std::fabs(double(a.re) * b.re) + std::fabs(double(a.im) * b.im);
    mag_im += std::fabs(double(a.re) * b.im) + std::fabs(double(a.im) * b.re);
  }
  const double eps = std::numeric_limits<R>::epsilon();
  EXPECT_LE(std::fabs(double(got.re) - ref.re), 2.0 * (n + 2) * eps * mag_re) << ctx;
  EXPECT_LE(std::fabs(double(got.im) - ref.im), 2.0 * (n + 2) * eps * mag_im) << ctx;
}

// Every length 0 .. 70 (past the largest block of 32 and its ladder), every offset pair and
// every increment pair: bit for bit against the model, within a bound against the reference
// BLAS, vectors untouched.
template <class C>
void sweep_dot(dot_fn<C>* kernel, dot_model<C> model, conj c, const char* ref_name) {
  auto ref = oracle::get<typename cx<C>::f77(const i64*, const C*, const i64*, const C*, const i64*)>(
      oracle::lib::ref64, ref_name);
  vt::Rng rng(41);
  int failures = 0;
  for (size_t offx : cx<C>::offsets)
    for (size_t offy : cx<C>::offsets)
      for (incs inc : inc_pairs)
        for (i64 n = 0; n <= 70 && failures < 5; ++n) {
          operands<C> v(n, inc, offx, offy, rng);
          C got;
          std::memset(&got, 0x5A, sizeof got);
          kernel(&got, &n, v.x.data(), &inc.x, v.y.data(), &inc.y);
          const C want = model(c, n, v.x0, offx, inc.x, v.y0, offy, inc.y);
          const std::string ctx = where(n, inc, offx, offy);
          if (!vt::same_bits(got, want)) {
            ADD_FAILURE() << ctx << ": got " << vt::hex(got) << " model " << vt::hex(want);
            ++failures;
          }
          const auto r = ref(&n, v.x0.data(), &inc.x, v.y0.data(), &inc.y);
          expect_near_dot(got, r, n, v.x0, inc.x, v.y0, inc.y, ctx);
          std::string diff;
          EXPECT_TRUE(same_array(v.x.values(), v.x0, &diff) && same_array(v.y.values(), v.y0, &diff)) << ctx << diff;
          EXPECT_TRUE(v.intact()) << ctx;
        }
}

TEST(ComplexMiscDot, ZdotcWepFollowsItsPartialSums) {
  sweep_dot<vek_complex16>(VEK_FN(vek_blas_qj_zdotc_wep), model_zdot_wep, conj::x, "zdotc_");
}
TEST(ComplexMiscDot, ZdotuWepFollowsItsPartialSums) {
  sweep_dot<vek_complex16>(VEK_FN(vek_blas_qj_zdotu_wep), model_zdot_wep, conj::none, "zdotu_");
}
TEST(ComplexMiscDot, ZdotcVyrFollowsItsPartialSums) {
  sweep_dot<vek_complex16>(VEK_FN(vek_blas_qj_zdotc_vyr), model_zdot_vyr, conj::x, "zdotc_");
}
TEST(ComplexMiscDot, ZdotuVyrFollowsItsPartialSums) {
  sweep_dot<vek_complex16>(VEK_FN(vek_blas_qj_zdotu_vyr), model_zdot_vyr, conj::none, "zdotu_");
}
TEST(ComplexMiscDot, CdotuWepFollowsItsSlots) {
  sweep_dot<vek_complex8>(VEK_FN(vek_blas_qj_cdotu_wep), model_cdot_wep, conj::none, "cdotu_");
}
TEST(ComplexMiscDot, XcdotcWepFollowsItsSlots) {
  sweep_dot<vek_complex8>(VEK_FN(vek_blas_qj_xcdotc_wep), model_cdot_wep, conj::x, "cdotc_");
}

// The sweeps above only bind the orders if the data tells them apart: check that the rules the
// models distinguish do change the bits for these random values.
TEST(ComplexMiscDot, SweepDataSeparatesTheOrders) {
  vt::Rng rng(41);
  int straddle_differs = 0, vyr_reverse_differs = 0, slot_differs = 0;
  for (i64 n = 2; n <= 70; n += 2) {
    operands<vek_complex16> v(n, {1, 1}, 0, 0, rng);
    if (!vt::same_bits(model_zdot_wep(conj::x, n, v.x0, 8, 1, v.y0, 8, 1),
                       model_zdot_wep(conj::x, n, v.x0, 0, 1, v.y0, 0, 1)))
      ++straddle_differs;
    if (!vt::same_bits(model_zdot_vyr(conj::x, n, v.x0, 0, -1, v.y0, 0, -1),
                       model_zdot_wep(conj::x, n, v.x0, 0, -1, v.y0, 0, -1)))
      ++vyr_reverse_differs;
    operands<vek_complex8> w(n, {1, 1}, 0, 0, rng);
    if (!vt::same_bits(model_cdot_wep(conj::none, n, w.x0, 8, 1, w.y0, 8, 1),
                       model_cdot_wep(conj::none, n, w.x0, 0, 1, w.y0, 0, 1)))
      ++slot_differs;
  }
  EXPECT_GT(straddle_differs, 0);
  EXPECT_GT(vyr_reverse_differs, 0);
  EXPECT_GT(slot_differs, 0);
}

TEST(ComplexMiscDot, EmptyVectorsWriteZeroAndReadNothing) {
  for (i64 n : {i64{0}, i64{-1}, i64{-7}}) {
    const i64 inc = 1;
    vek_complex16 z;
    vek_complex8 c;
    for (auto f : {VEK_FN(vek_blas_qj_zdotc_wep), VEK_FN(vek_blas_qj_zdotu_wep), VEK_FN(vek_blas_qj_zdotc_vyr),
                   VEK_FN(vek_blas_qj_zdotu_vyr)}) {
      z = {std::nan(""), -1.0};
      f(&z, &n, nullptr, &inc, nullptr, &inc);
      EXPECT_BITEQ(z, (vek_complex16{0.0, 0.0}));
    }
    for (auto f : {VEK_FN(vek_blas_qj_cdotu_wep), VEK_FN(vek_blas_qj_xcdotc_wep)}) {
      c = {std::nanf(""), -1.0f};
      f(&c, &n, nullptr, &inc, nullptr, &inc);
      EXPECT_BITEQ(c, (vek_complex8{0.0f, 0.0f}));
    }
  }
}

TEST(ComplexMiscDot, ImaginaryUnitSquared) {
  const i64 n = 1, inc = 1;
  const vek_complex16 zi{0.0, 1.0};
  const vek_complex8 ci{0.0f, 1.0f};
  vek_complex16 z;
  vek_complex8 c;
  VEK_FN(vek_blas_qj_zdotc_wep)(&z, &n, &zi, &inc, &zi, &inc);
  EXPECT_EQ(z.re, 1.0);
  EXPECT_EQ(z.im, 0.0);
  VEK_FN(vek_blas_qj_zdotc_vyr)(&z, &n, &zi, &inc, &zi, &inc);
  EXPECT_EQ(z.re, 1.0);
  EXPECT_EQ(z.im, 0.0);
  VEK_FN(vek_blas_qj_zdotu_wep)(&z, &n, &zi, &inc, &zi, &inc);
  EXPECT_EQ(z.re, -1.0);
  EXPECT_EQ(z.im, 0.0);
  VEK_FN(vek_blas_qj_zdotu_vyr)(&z, &n, &zi, &inc, &zi, &inc);
  EXPECT_EQ(z.re, -1.0);
  EXPECT_EQ(z.im, 0.0);
  VEK_FN(vek_blas_qj_xcdotc_wep)(&c, &n, &ci, &inc, &ci, &inc);
  EXPECT_EQ(c.re, 1.0f);
  EXPECT_EQ(c.im, 0.0f);
  VEK_FN(vek_blas_qj_cdotu_wep)(&c, &n, &ci, &inc, &ci, &inc);
  EXPECT_EQ(c.re, -1.0f);
  EXPECT_EQ(c.im, 0.0f);
}

// n = 4 with both vectors 8 bytes past a 16-byte boundary: position 3 joins the even set after
// positions 0 and 2, so the even set is (p0 + p2) + p3 before the odd set p1 is added. The tiny
// products survive only when summed apart from the large one.
TEST(ComplexMiscDot, ZdotcWepStraddlingLastPositionJoinsEvenSet) {
  const std::vector<vek_complex16> xv{{1.0, 0.0}, {0x1p-53, 0.0}, {0.0, 0.0}, {0x1p-53, 0.0}};
  const std::vector<vek_complex16> yv{{1.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}};
  const i64 n = 4, inc = 1;
  auto f = VEK_FN(vek_blas_qj_zdotc_wep);
  vt::Guarded<vek_complex16> xa(4, 0), ya(4, 0), xs(4, 8), ys(4, 8);
  xa.assign(xv);
  ya.assign(yv);
  xs.assign(xv);
  ys.assign(yv);
  vek_complex16 aligned, straddling;
  f(&aligned, &n, xa.data(), &inc, ya.data(), &inc);
  f(&straddling, &n, xs.data(), &inc, ys.data(), &inc);
  // aligned: E = 1 + 0 = 1, O = 2^-53 + 2^-53 = 2^-52, RR = 1 + 2^-52.
  EXPECT_EQ(aligned.re, 1.0 + 0x1p-52);
  // straddling: E = (1 + 0) + 2^-53 = 1 (tie to even), O = 2^-53, RR = 1 + 2^-53 = 1.
  EXPECT_EQ(straddling.re, 1.0);
  EXPECT_EQ(aligned.im, 0.0);
  EXPECT_EQ(straddling.im, 0.0);
}

TEST(ComplexMiscDot, ZdotcBuildsAgreeOnAlignedUnitStrides) {
  auto wep = VEK_FN(vek_blas_qj_zdotc_wep);
  auto vyr = VEK_FN(vek_blas_qj_zdotc_vyr);
  auto wepu = VEK_FN(vek_blas_qj_zdotu_wep);
  auto vyru = VEK_FN(vek_blas_qj_zdotu_vyr);
  vt::Rng rng(5);
  int reverse_differs = 0;
  for (i64 n = 0; n <= 70; ++n) {
    operands<vek_complex16> v(n, {1, 1}, 0, 0, rng);
    vek_complex16 a, b;
    const i64 one = 1, minus = -1;
    wep(&a, &n, v.x.data(), &one, v.y.data(), &one);
    vyr(&b, &n, v.x.data(), &one, v.y.data(), &one);
    EXPECT_BITEQ(a, b) << "n=" << n;
    wepu(&a, &n, v.x.data(), &one, v.y.data(), &one);
    vyru(&b, &n, v.x.data(), &one, v.y.data(), &one);
    EXPECT_BITEQ(a, b) << "n=" << n;
    wep(&a, &n, v.x.data(), &minus, v.y.data(), &minus);
    vyr(&b, &n, v.x.data(), &minus, v.y.data(), &minus);
    if (!vt::same_bits(a, b)) ++reverse_differs;
  }
  // With both increments -1 the builds sum in different orders.
  EXPECT_GT(reverse_differs, 0);
}

// ---------------------------------------------------------------------------------------------
// Rotations: element-by-element models in element order.

template <class C>
void model_rot_real(i64 n, std::vector<C>& x, i64 incx, std::vector<C>& y, i64 incy, part<C> c, part<C> s) {
  for (i64 i = 0; i < n; ++i) {
    C& a = x[first(n, incx) + i * incx];
    C& b = y[first(n, incy) + i * incy];
    const C xa = a, yb = b;
    a = C{c * xa.re + s * yb.re, c * xa.im + s * yb.im};
    b = C{c * yb.re - s * xa.re, c * yb.im - s * xa.im};
  }
}

// The orders of the table: zrot adds the product with the real part of s first in the imaginary
// parts, crot the one with the imaginary part.
template <class C>
void model_rot_complex(bool imag_first, i64 n, std::vector<C>& x, i64 incx, std::vector<C>& y, i64 incy,
                       part<C> c, C s) {
  using R = part<C>;
  for (i64 i = 0; i < n; ++i) {
    C& a = x[first(n, incx) + i * incx];
    C& b = y[first(n, incy) + i * incy];
    const R xr = a.re, xi = a.im, yr = b.re, yi = b.im, sr = s.re, si = s.im;
    R nxi, nyi;
    const R nxr = (c * xr + sr * yr) - si * yi;
    const R nyr = (c * yr - sr * xr) - si * xi;
    if (imag_first) {
      nxi = (c * xi + si * yr) + sr * yi;
      nyi = (c * yi + si * xr) - sr * xi;
    } else {
      nxi = (c * xi + sr * yi) + si * yr;
      nyi = (c * yi - sr * xi) + si * xr;
    }
    a = C{nxr, nxi};
    b = C{nyr, nyi};
  }
}

const incs rot_incs[] = {{1, 1}, {-1, -1}, {2, 2}, {1, -1}, {-1, 1}, {0, 1}, {1, 0}, {0, 0}, {-3, 2}};

// Unit strides: lengths 0 .. 3·24 + 3 (the largest contiguous block of these kernels is 24
// elements) at every pair of offsets; other increments, which go one element at a time, up to 12.
template <class C, class Kernel, class Apply>
void sweep_elementwise(Kernel kernel, Apply model, const char* what) {
  vt::Rng rng(17);
  int failures = 0;
  for (size_t offx : cx<C>::all_offsets)
    for (size_t offy : cx<C>::all_offsets)
      for (incs inc : rot_incs)
        for (i64 n = 0; n <= (unit_pair(inc.x, inc.y) ? 75 : 12) && failures < 5; ++n) {
          operands<C> v(n, inc, offx, offy, rng);
          kernel(n, v.x.data(), inc.x, v.y.data(), inc.y);
          std::vector<C> xm = v.x0, ym = v.y0;
          model(n, xm, inc.x, ym, inc.y);
          std::string diff;
          const bool ok = same_array(v.x.values(), xm, &diff) && same_array(v.y.values(), ym, &diff);
          if (!ok) {
            ADD_FAILURE() << what << " " << where(n, inc, offx, offy) << ": " << diff;
            ++failures;
          }
          EXPECT_TRUE(v.intact()) << what << " " << where(n, inc, offx, offy);
        }
}

template <class C>
void check_rot_real(void (*kernel)(const i64*, C*, const i64*, C*, const i64*, const part<C>*, const part<C>*),
                    const char* ref_name) {
  using R = part<C>;
  auto ref = oracle::get<void(const i64*, C*, const i64*, C*, const i64*, const R*, const R*)>(oracle::lib::ref64, ref_name);
  const R c = R(0.8137976813493737), s = R(-0.5811755696226553);
  sweep_elementwise<C>(
      [&](i64 n, C* x, i64 incx, C* y, i64 incy) { kernel(&n, x, &incx, y, &incy, &c, &s); },
      [&](i64 n, std::vector<C>& x, i64 incx, std::vector<C>& y, i64 incy) { model_rot_real(n, x, incx, y, incy, c, s); },
      "model");
  // The reference computes the same rounded expressions: bit for bit.
  sweep_elementwise<C>(
      [&](i64 n, C* x, i64 incx, C* y, i64 incy) { kernel(&n, x, &incx, y, &incy, &c, &s); },
      [&](i64 n, std::vector<C>& x, i64 incx, std::vector<C>& y, i64 incy) { ref(&n, x.data(), &incx, y.data(), &incy, &c, &s); },
      ref_name);
}

TEST(ComplexMiscRot, CsrotMatchesModelAndReference) { check_rot_real<vek_complex8>(VEK_FN(vek_blas_qj_xcsrot), "csrot_"); }
TEST(ComplexMiscRot, ZdrotMatchesModelAndReference) { check_rot_real<vek_complex16>(VEK_FN(vek_blas_qj_xzdrot), "zdrot_"); }

// LAPACK's crot and zrot (32-bit integers) as an independent oracle within a rounding bound.
template <class C>
using lapack_rot = void(const int*, C*, const int*, C*, const int*, const part<C>*, const C*);

template <class C>
lapack_rot<C>* lapack(const char* name) {
  static void* handle = oracle::lapack(oracle::lib::ref32);  // bound to the reference BLAS
  void* f = handle ? dlsym(handle, name) : nullptr;
  if (!f) {
    std::fprintf(stderr, "LAPACK %s not found (run tools/install-deps.sh)\n", name);
    std::abort();
  }
  return reinterpret_cast<lapack_rot<C>*>(f);
}

template <class C>
void check_rot_complex(void (*kernel)(const i64*, C*, const i64*, C*, const i64*, const part<C>*, const C*),
                       bool imag_first, const char* lapack_name) {
  using R = part<C>;
  const R c = R(0.6);
  const C s{R(0.48), R(-0.64)};
  sweep_elementwise<C>(
      [&](i64 n, C* x, i64 incx, C* y, i64 incy) { kernel(&n, x, &incx, y, &incy, &c, &s); },
      [&](i64 n, std::vector<C>& x, i64 incx, std::vector<C>& y, i64 incy) {
        model_rot_complex(imag_first, n, x, incx, y, incy, c, s);
      },
      "model");
  auto ref = lapack<C>(lapack_name);
  vt::Rng rng(3);
  for (incs inc : rot_incs)
    for (i64 n = 0; n <= 40; ++n) {
      // Parts of magnitude at most 1 and an orthonormal rotation; with a zero increment the
      // shared element is rotated n times and the differences add up.
      const R tol = 4 * (n + 2) * std::numeric_limits<R>::epsilon();
      operands<C> v(n, inc, 0, 0, rng);
      kernel(&n, v.x.data(), &inc.x, v.y.data(), &inc.y, &c, &s);
      std::vector<C> xr = v.x0, yr = v.y0;
      const int n32 = int(n), ix = int(inc.x), iy = int(inc.y);
      ref(&n32, xr.data(), &ix, yr.data(), &iy, &c, &s);
      const std::vector<C> xk = v.x.values(), yk = v.y.values();
      for (size_t i = 0; i < xk.size(); ++i) {
        EXPECT_NEAR(xk[i].re, xr[i].re, tol) << where(n, inc, 0, 0) << " x[" << i << "]";
        EXPECT_NEAR(xk[i].im, xr[i].im, tol) << where(n, inc, 0, 0) << " x[" << i << "]";
      }
      for (size_t i = 0; i < yk.size(); ++i) {
        EXPECT_NEAR(yk[i].re, yr[i].re, tol) << where(n, inc, 0, 0) << " y[" << i << "]";
        EXPECT_NEAR(yk[i].im, yr[i].im, tol) << where(n, inc, 0, 0) << " y[" << i << "]";
      }
    }
}

TEST(ComplexMiscRot, CrotMatchesModelAndLapack) { check_rot_complex<vek_complex8>(VEK_FN(vek_blas_qj_xcrot), true, "crot_"); }
TEST(ComplexMiscRot, ZrotMatchesModelAndLapack) { check_rot_complex<vek_complex16>(VEK_FN(vek_blas_qj_xzrot), false, "zrot_"); }

// The two orders of the imaginary parts give different bits for some data: the sweep binds them.
TEST(ComplexMiscRot, ImaginaryOrdersAreDistinguished) {
  vt::Rng rng(17);
  const double c = 0.6;
  const vek_complex16 s{0.48, -0.64};
  std::vector<vek_complex16> x(64), y(64);
  rng.fill(x.data(), x.size());
  rng.fill(y.data(), y.size());
  std::vector<vek_complex16> x1 = x, y1 = y, x2 = x, y2 = y;
  model_rot_complex(true, 64, x1, 1, y1, 1, c, s);
  model_rot_complex(false, 64, x2, 1, y2, 1, c, s);
  EXPECT_NE(std::memcmp(x1.data(), x2.data(), 64 * sizeof(vek_complex16)), 0);
  EXPECT_NE(std::memcmp(y1.data(), y2.data(), 64 * sizeof(vek_complex16)), 0);
}

TEST(ComplexMiscRot, EmptyVectorsAreUntouched) {
  const float cs = 0.5f;
  const double cd = 0.5;
  const vek_complex8 sc{0.5f, 0.5f};
  const vek_complex16 sz{0.5, 0.5};
  const i64 inc = 1;
  for (i64 n : {i64{0}, i64{-3}}) {
    VEK_FN(vek_blas_qj_xcsrot)(&n, nullptr, &inc, nullptr, &inc, &cs, &cs);
    VEK_FN(vek_blas_qj_xzdrot)(&n, nullptr, &inc, nullptr, &inc, &cd, &cd);
    VEK_FN(vek_blas_qj_xcrot)(&n, nullptr, &inc, nullptr, &inc, &cs, &sc);
    VEK_FN(vek_blas_qj_xzrot)(&n, nullptr, &inc, nullptr, &inc, &cd, &sz);
  }
}

// ---------------------------------------------------------------------------------------------
// Swap: raw bits exchanged, element by element in element order (which defines zero increments).

template <class C>
void model_swap(i64 n, std::vector<C>& x, i64 incx, std::vector<C>& y, i64 incy) {
  for (i64 i = 0; i < n; ++i) std::swap(x[first(n, incx) + i * incx], y[first(n, incy) + i * incy]);
}

template <class C>
void check_swap(void (*kernel)(const i64*, C*, const i64*, C*, const i64*), const char* ref_name) {
  sweep_elementwise<C>([&](i64 n, C* x, i64 incx, C* y, i64 incy) { kernel(&n, x, &incx, y, &incy); },
                       [](i64 n, std::vector<C>& x, i64 incx, std::vector<C>& y, i64 incy) { model_swap(n, x, incx, y, incy); },
                       "model");
  auto ref = oracle::get<void(const i64*, C*, const i64*, C*, const i64*)>(oracle::lib::ref64, ref_name);
  sweep_elementwise<C>([&](i64 n, C* x, i64 incx, C* y, i64 incy) { kernel(&n, x, &incx, y, &incy); },
                       [&](i64 n, std::vector<C>& x, i64 incx, std::vector<C>& y, i64 incy) { ref(&n, x.data(), &incx, y.data(), &incy); },
                       ref_name);
}

TEST(ComplexMiscSwap, CswapMatchesModelAndReference) { check_swap<vek_complex8>(VEK_FN(vek_blas_qj_xcswap), "cswap_"); }
TEST(ComplexMiscSwap, ZswapMatchesModelAndReference) { check_swap<vek_complex16>(VEK_FN(vek_blas_qj_xzswap), "zswap_"); }

// Any bit pattern, signalling NaNs and negative zeros among them, is moved unchanged.
template <class C>
void check_swap_bits(void (*kernel)(const i64*, C*, const i64*, C*, const i64*)) {
  std::mt19937_64 gen(99);
  for (incs inc : {incs{1, 1}, incs{-1, -1}, incs{2, -1}})
    for (size_t off : cx<C>::all_offsets) {
      const i64 n = 37;
      vt::Guarded<C> x(span(n, inc.x), off), y(span(n, inc.y), off);
      std::vector<C> xv(x.size()), yv(y.size());
      auto fill = [&](std::vector<C>& v) {
        for (auto& e : v) {
          unsigned char b[sizeof(C)];
          for (auto& c : b) c = static_cast<unsigned char>(gen());
          std::memcpy(&e, b, sizeof e);
        }
      };
      fill(xv);
      fill(yv);
      // a signalling NaN and a negative zero in every vector
      if constexpr (sizeof(part<C>) == 4) {
        xv[0].re = std::bit_cast<float>(0x7f800001u);
        yv[0].im = -0.0f;
      } else {
        xv[0].re = std::bit_cast<double>(0x7ff0000000000001ull);
        yv[0].im = -0.0;
      }
      x.assign(xv);
      y.assign(yv);
      kernel(&n, x.data(), &inc.x, y.data(), &inc.y);
      model_swap(n, xv, inc.x, yv, inc.y);
      std::string diff;
      EXPECT_TRUE(same_array(x.values(), xv, &diff)) << diff;
      EXPECT_TRUE(same_array(y.values(), yv, &diff)) << diff;
      EXPECT_TRUE(x.canaries_intact() && y.canaries_intact());
    }
}

TEST(ComplexMiscSwap, BitPatternsSurvive) {
  check_swap_bits<vek_complex8>(VEK_FN(vek_blas_qj_xcswap));
  check_swap_bits<vek_complex16>(VEK_FN(vek_blas_qj_xzswap));
}

TEST(ComplexMiscSwap, ZeroIncrementExchangesTheSharedElementInTurn) {
  // x = (a, b, c), y0 = d: after the swap x = (d, a, b) and y0 = c.
  std::vector<vek_complex16> x{{1, 2}, {3, 4}, {5, 6}}, y{{7, 8}};
  const i64 n = 3, incx = 1, incy = 0;
  VEK_FN(vek_blas_qj_xzswap)(&n, x.data(), &incx, y.data(), &incy);
  EXPECT_EQ(x[0].re, 7);
  EXPECT_EQ(x[1].re, 1);
  EXPECT_EQ(x[2].re, 3);
  EXPECT_EQ(y[0].re, 5);
  EXPECT_EQ(y[0].im, 6);
}

TEST(ComplexMiscSwap, OppositeIncrementsPairFirstWithLast) {
  std::vector<vek_complex16> x{{1, 1}, {2, 2}, {3, 3}}, y{{10, 10}, {20, 20}, {30, 30}};
  const i64 n = 3, incx = 1, incy = -1;
  VEK_FN(vek_blas_qj_xzswap)(&n, x.data(), &incx, y.data(), &incy);
  EXPECT_EQ(x[0].re, 30);
  EXPECT_EQ(y[2].re, 1);
  EXPECT_EQ(x[2].re, 10);
}

// ---------------------------------------------------------------------------------------------
// Norms.

// scnrm2: eight pairs of double sums; the contiguous ladder and the strided rule as stated.
float model_scnrm2(i64 n, const std::vector<vek_complex8>& x, size_t off, i64 incx) {
  if (n <= 0) return 0.0f;
  double re[8] = {}, im[8] = {};
  auto add = [&](int j, const vek_complex8& e) {
    const double a = e.re, b = e.im;
    re[j] = re[j] + a * a;
    im[j] = im[j] + b * b;
  };
  if (incx == 1 || incx == -1) {
    i64 p = 0;
    auto block = [&](i64 size) {
      for (i64 j = 0; j < size; ++j) add(size >= 8 ? int(j % 8) : (size >= 2 ? int(j) : 0), x[p + j]);
      p += size;
    };
    if (off % 8 == 0) {
      if (off % 16 == 8) block(1);
      while (n - p >= 32) block(32);
      for (i64 size : {16, 8, 4, 2, 1})
        if (n - p >= size) block(size);
    } else {
      while (n - p >= 32) block(32);
      for (i64 size : {16, 8, 4})
        if (n - p >= size) block(size);
      while (p < n) block(1);
    }
  } else if (incx != 0) {
    i64 p = 0;
    auto at = [&](i64 i) { return x[first(n, incx) + i * incx]; };
    for (; n - p >= 4; p += 4)
      for (int j = 0; j < 4; ++j) add(j, at(p + j));
    if (n - p >= 2) {
      add(0, at(p));
      add(1, at(p + 1));
      p += 2;
    }
    if (p < n) add(0, at(p));
  } else {
    for (i64 i = 0; i < n; ++i) add(0, x[0]);
  }
  auto tree = [](const double* v) { return ((v[0] + v[1]) + (v[2] + v[3])) + ((v[4] + v[5]) + (v[6] + v[7])); };
  return static_cast<float>(std::sqrt(tree(re) + tree(im)));
}

// dznrm2: the scaled one-pass update on the real then the imaginary part of each element, from
// the lowest address up; a magnitude equal to the scale adds exactly 1.
double model_dznrm2(i64 n, const std::vector<vek_complex16>& x, i64 incx) {
  if (n <= 0) return 0.0;
  double scale = 0.0, ssq = 1.0;
  auto update = [&](double v) {
    if (v == 0.0) return;
    const double a = std::fabs(v);
    if (a > scale) {
      const double r = scale / a;
      ssq = (ssq * r) * r + 1.0;
      scale = a;
    } else if (a == scale) {
      ssq = ssq + 1.0;
    } else {
      const double r = a / scale;
      ssq = ssq + r * r;
    }
  };
  for (i64 k = 0; k < n; ++k) {
    update(x[k * std::abs(incx)].re);
    update(x[k * std::abs(incx)].im);
  }
  return scale * std::sqrt(ssq);
}

const i64 norm_incs[] = {1, -1, 2, -3, 0};

// Squares of floats summed in double lose bits only rarely, and the single result hides most of
// that; random data hardly ever shows which pair a square joined. These vectors are built to
// show it: their parts are 1, 2^-12 twice and 2^-24 once (squares 1 + 2^-23 + 2^-48 = M², M the
// midpoint 1 + 2^-24 between two floats), a handful of 2^-27 (squares 2^-54, each lost when added
// to a sum near 1 but kept when summed among themselves first) and zeros. Whether the norm rounds
// down to 1 or up to 1 + 2^-23 depends on how many of the tiny squares survive, that is on how
// they are grouped with the large one.
std::vector<vek_complex8> tie_vector(i64 len, std::mt19937_64& gen) {
  std::vector<float> parts(2 * len, 0.0f);
  std::vector<size_t> slots(parts.size());
  for (size_t i = 0; i < slots.size(); ++i) slots[i] = i;
  std::shuffle(slots.begin(), slots.end(), gen);
  const float big[] = {1.0f, 0x1p-12f, 0x1p-12f, 0x1p-24f};
  size_t k = 0;
  for (float v : big)
    if (k < slots.size()) parts[slots[k++]] = v;
  const size_t tiny = 6 + gen() % 16;
  for (size_t t = 0; t < tiny && k < slots.size(); ++t) parts[slots[k++]] = (gen() & 1) ? 0x1p-27f : -0x1p-27f;
  std::vector<vek_complex8> x(len);
  std::memcpy(x.data(), parts.data(), parts.size() * sizeof(float));
  return x;
}

TEST(ComplexMiscNorm, Scnrm2FollowsItsPairs) {
  auto f = VEK_FN(vek_blas_qj_scnrm2);
  auto ref = oracle::get<float(const i64*, const vek_complex8*, const i64*)>(oracle::lib::ref64, "scnrm2_");
  vt::Rng rng(23);
  std::mt19937_64 gen(31);
  int failures = 0;
  for (size_t off : cx<vek_complex8>::all_offsets)
    for (i64 inc : norm_incs)
      for (i64 n = 0; n <= 99 && failures < 5; ++n)  // past 3·32 + 3
        for (int kind = 0; kind < 4; ++kind) {
          operands<vek_complex8> v(n, {inc, 1}, off, 0, rng);
          if (kind > 0) {
            v.x0 = tie_vector(v.x.size(), gen);
            v.x.assign(v.x0);
          }
          const float got = f(&n, v.x.data(), &inc);
          const float want = model_scnrm2(n, v.x0, off, inc);
          if (!vt::same_bits(got, want)) {
            ADD_FAILURE() << where(n, {inc, 1}, off, 0) << " kind " << kind << ": got " << vt::hex(got) << " model "
                          << vt::hex(want);
            ++failures;
          }
          // The reference sums in single precision: its error grows with n.
          const float r = ref(&n, v.x0.data(), &inc);
          EXPECT_NEAR(got, r, 2 * (n + 2) * std::numeric_limits<float>::epsilon() * r) << where(n, {inc, 1}, off, 0);
        }
}

TEST(ComplexMiscNorm, Scnrm2SweepDataSeparatesTheLadders) {
  std::mt19937_64 gen(31);
  int aligned_vs_shifted = 0, shifted_vs_offgrid = 0, contiguous_vs_strided = 0;
  for (i64 n = 3; n <= 99; ++n)
    for (int rep = 0; rep < 3; ++rep) {
      const std::vector<vek_complex8> x = tie_vector(n, gen);
      const float a = model_scnrm2(n, x, 0, 1), s = model_scnrm2(n, x, 8, 1), o = model_scnrm2(n, x, 4, 1);
      // the same elements visited as a strided vector: the inverse layout with increment 2
      std::vector<vek_complex8> x2(2 * n - 1);
      for (i64 i = 0; i < n; ++i) x2[2 * i] = x[i];
      const float t = model_scnrm2(n, x2, 0, 2);
      aligned_vs_shifted += !vt::same_bits(a, s);
      shifted_vs_offgrid += !vt::same_bits(s, o);
      contiguous_vs_strided += !vt::same_bits(a, t);
    }
  EXPECT_GT(aligned_vs_shifted, 0);
  EXPECT_GT(shifted_vs_offgrid, 0);
  EXPECT_GT(contiguous_vs_strided, 0);
  std::printf("orders told apart: aligned/shifted %d, shifted/off-grid %d, contiguous/strided %d of 291\n",
              aligned_vs_shifted, shifted_vs_offgrid, contiguous_vs_strided);
}

TEST(ComplexMiscNorm, Dznrm2FollowsTheScaledUpdate) {
  auto f = VEK_FN(vek_blas_qj_dznrm2);
  auto ref = oracle::get<double(const i64*, const vek_complex16*, const i64*)>(oracle::lib::ref64, "dznrm2_");
  vt::Rng rng(29);
  for (size_t off : cx<vek_complex16>::all_offsets)
    for (i64 inc : norm_incs)
      for (i64 n = 0; n <= 40; ++n) {
        operands<vek_complex16> v(n, {inc, 1}, off, 0, rng);
        const double got = f(&n, v.x.data(), &inc);
        EXPECT_BITEQ(got, model_dznrm2(n, v.x0, inc)) << where(n, {inc, 1}, off, 0);
        // The reference's algorithm differs; negative increments visit the same set of elements.
        const double r = ref(&n, v.x0.data(), &inc);
        EXPECT_NEAR(got, r, 4 * (n + 1) * std::numeric_limits<double>::epsilon() * r) << where(n, {inc, 1}, off, 0);
      }
}

TEST(ComplexMiscNorm, SpecialValues) {
  auto s = VEK_FN(vek_blas_qj_scnrm2);
  auto d = VEK_FN(vek_blas_qj_dznrm2);
  const i64 one = 1, two = 2, zero = 0, minus = -1;
  const float finf = std::numeric_limits<float>::infinity();
  const double inf = std::numeric_limits<double>::infinity();
  {
    const vek_complex8 e{3.0f, 4.0f};
    EXPECT_EQ(s(&one, &e, &one), 5.0f);
    const vek_complex16 z{3.0, 4.0};
    EXPECT_EQ(d(&one, &z, &one), 5.0);  // scale 3, then 4 with ssq 1.5625
    EXPECT_EQ(d(&one, &z, &zero), 5.0);
    EXPECT_EQ(d(&one, &z, &minus), 5.0);
  }
  {
    // No intermediate overflow.
    const vek_complex8 e{2e38f, 2e38f};
    EXPECT_NEAR(s(&one, &e, &one), 2.8284271e38f, 1e32f);
    const vek_complex16 z{1e300, 1e300};
    EXPECT_NEAR(d(&one, &z, &one), 1.4142135623730951e300, 1e285);
  }
  {
    // Two infinities give +Inf, also with a sign; a NaN gives NaN.
    const vek_complex16 z{inf, -inf};
    EXPECT_EQ(d(&one, &z, &one), inf);
    const vek_complex16 zz[2] = {{inf, 1.0}, {-inf, 0.0}};
    EXPECT_EQ(d(&two, zz, &one), inf);
    const vek_complex8 e{finf, -finf};
    EXPECT_EQ(s(&one, &e, &one), finf);
    const vek_complex16 zn[2] = {{inf, 0.0}, {std::nan(""), 0.0}};
    EXPECT_TRUE(std::isnan(d(&two, zn, &one)));
    const vek_complex16 zn2[2] = {{std::nan(""), 0.0}, {inf, 0.0}};
    EXPECT_TRUE(std::isnan(d(&two, zn2, &one)));
    const vek_complex8 en{std::nanf(""), 1.0f};
    EXPECT_TRUE(std::isnan(s(&one, &en, &one)));
  }
  {
    const vek_complex16 z{0.0, -0.0};
    EXPECT_BITEQ(d(&one, &z, &one), 0.0);
    const vek_complex8 e{0.0f, -0.0f};
    EXPECT_BITEQ(s(&one, &e, &one), 0.0f);
  }
  for (i64 n : {i64{0}, i64{-2}}) {
    EXPECT_BITEQ(s(&n, nullptr, &one), 0.0f);
    EXPECT_BITEQ(d(&n, nullptr, &one), 0.0);
  }
}

}  // namespace
