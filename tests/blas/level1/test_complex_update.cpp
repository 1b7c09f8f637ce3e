// The complex update kernels: axpy with and without the alpha = 0 return, axpby and scal, in
// single and double complex. Each result is compared bit for bit with a scalar model that gives
// every element the expression its path and ladder step assign (over lengths across every step
// boundary, offsets of x and y within 16 bytes, and increments), and within a rounding bound with
// the reference BLAS; quick returns and special values follow.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using i64 = std::int64_t;
using c8 = vek_complex8;
using c16 = vek_complex16;

template <class C> using part_t = vt::real_of<C>;

template <class C> using axpy_fn = void(const i64*, const C*, const C*, const i64*, C*, const i64*);
template <class C> using axpby_fn = void(const i64*, const C*, const C*, const i64*, const C*, C*, const i64*);
template <class C> using scal_fn = void(const i64*, const C*, C*, const i64*);

// Position of element i of a strided vector of n elements.
i64 pos(i64 i, i64 n, i64 inc) { return inc >= 0 ? i * inc : (i - (n - 1)) * inc; }
// Elements spanned by a strided vector of n elements (at least one, so that n <= 0 has a buffer).
size_t span(i64 n, i64 inc) { return n <= 0 ? 1 : size_t(1 + (n - 1) * (inc < 0 ? -inc : inc)); }

// ---- the expressions of one part of an element ----
// P1 = ar*xr, P2 = ai*xi, P3 = ar*xi, P4 = ai*xr, each rounded; the sums as parenthesised.
enum class Re { yP1_P2, P1P2_y, P1_yP2 };           // (y+P1)-P2, (P1-P2)+y, P1+(y-P2)
enum class Im { yP3_P4, yP4_P3, P3P4_y, P3_yP4, P4_yP3 };  // (y+P3)+P4, (y+P4)+P3, (P3+P4)+y, P3+(y+P4), P4+(y+P3)

template <class T> T real_part(Re rule, T p1, T p2, T y) {
  switch (rule) {
    case Re::yP1_P2: return (y + p1) - p2;
    case Re::P1P2_y: return (p1 - p2) + y;
    case Re::P1_yP2: return p1 + (y - p2);
  }
  return T(0);
}
template <class T> T imag_part(Im rule, T p3, T p4, T y) {
  switch (rule) {
    case Im::yP3_P4: return (y + p3) + p4;
    case Im::yP4_P3: return (y + p4) + p3;
    case Im::P3P4_y: return (p3 + p4) + y;
    case Im::P3_yP4: return p3 + (y + p4);
    case Im::P4_yP3: return p4 + (y + p3);
  }
  return T(0);
}

// The rule of each element of an axpy: by address index k (0 = lowest address) on a contiguous
// path, or one rule for all.
struct Rules {
  bool by_address = false;
  std::vector<Re> re;
  std::vector<Im> im;
};
Rules uniform(Re re, Im im) { return Rules{false, {re}, {im}}; }

// Step size a halving ladder (top while it fits, then once each top/2 .. 1) gives each unit.
std::vector<int> ladder_steps(i64 count, int top) {
  std::vector<int> s;
  while (count >= top) {
    s.insert(s.end(), top, top);
    count -= top;
  }
  for (int k = top / 2; k >= 1; k /= 2)
    if (count >= k) {
      s.insert(s.end(), k, k);
      count -= k;
    }
  return s;
}

struct Layout {
  i64 n, incx, incy;
  int ox, oy;  // byte offsets of x and y past a 64-byte boundary
  std::string str() const {
    return "n=" + std::to_string(n) + " incx=" + std::to_string(incx) + " incy=" + std::to_string(incy) +
           " x+" + std::to_string(ox) + " y+" + std::to_string(oy);
  }
};

bool unit_pair(const Layout& L) { return (L.incx == 1 && L.incy == 1) || (L.incx == -1 && L.incy == -1); }
bool both_on_8(const Layout& L) { return L.ox % 8 == 0 && L.oy % 8 == 0; }

// Double complex for processors without the newer feature set: the order depends on the
// alignment class and, where a vector is 8 bytes past a 16-byte boundary, on the ladder step.
Rules zaxpy_wep_rules(const Layout& L) {
  if (!unit_pair(L) || !both_on_8(L)) return uniform(Re::P1P2_y, Im::P3P4_y);
  const i64 n = L.n;
  Rules r{true, std::vector<Re>(n, Re::yP1_P2), std::vector<Im>(n, Im::yP3_P4)};
  if (L.oy % 16 == 0) return r;  // x aligned or 8 bytes past: one order
  const bool x_past = L.ox % 16 == 8;
  r.re[0] = Re::P1P2_y;
  const std::vector<int> step = ladder_steps(n - 1, 8);
  for (i64 k = 0; k + 1 < n; ++k) {  // straddling pair k: imaginary of k, real of k + 1
    if (x_past) {
      const bool four = step[k] == 4;
      r.im[k] = four ? Im::P3P4_y : Im::P3_yP4;
      r.re[k + 1] = four ? Re::P1P2_y : Re::P1_yP2;
    } else {
      const bool one = step[k] == 1;
      r.im[k] = one ? Im::yP4_P3 : Im::P4_yP3;
      r.re[k + 1] = one ? Re::yP1_P2 : Re::P1_yP2;
    }
  }
  r.im[n - 1] = x_past ? Im::P3_yP4 : Im::P3P4_y;
  return r;
}
Rules caxpy_wep_rules(const Layout&) { return uniform(Re::yP1_P2, Im::yP4_P3); }
Rules zaxpy_vyr_rules(const Layout& L) {
  if (L.incx == 1 && L.incy == 1) return uniform(Re::yP1_P2, Im::yP3_P4);
  return uniform(Re::P1P2_y, Im::P3P4_y);
}

template <class C> C axpy_element(const Rules& r, size_t k, C a, C x, C y) {
  using T = part_t<C>;
  const T p1 = a.re * x.re, p2 = a.im * x.im, p3 = a.re * x.im, p4 = a.im * x.re;
  const size_t j = r.by_address ? k : 0;
  return C{real_part(r.re[j], p1, p2, y.re), imag_part(r.im[j], p3, p4, y.im)};
}

// The whole axpy: elements in increasing i, each reading the current y.
template <class C>
void axpy_model(const Layout& L, C a, bool quick_zero, const std::vector<C>& x, std::vector<C>& y, const Rules& r) {
  if (L.n <= 0 || (quick_zero && a.re == 0 && a.im == 0)) return;
  for (i64 i = 0; i < L.n; ++i) {
    const i64 px = pos(i, L.n, L.incx), py = pos(i, L.n, L.incy);
    y[py] = axpy_element(r, size_t(py), a, x[px], y[py]);
  }
}

template <class C> C product(C a, C x) {
  using T = part_t<C>;
  const T p1 = a.re * x.re, p2 = a.im * x.im, p3 = a.re * x.im, p4 = a.im * x.re;
  return C{p1 - p2, p3 + p4};
}

// axpby: the contiguous orders differ between single and double complex; the strided order and
// the beta-zero store are shared.
template <class C>
void axpby_model(const Layout& L, C a, C b, const std::vector<C>& x, std::vector<C>& y) {
  using T = part_t<C>;
  if (L.n <= 0 || (a.re == 0 && a.im == 0 && b.re == 1 && b.im == 0)) return;
  const bool beta_zero = b.re == 0 && b.im == 0;
  const bool contiguous = L.incx == 1 && L.incy == 1 && both_on_8(L);
  for (i64 i = 0; i < L.n; ++i) {
    const i64 px = pos(i, L.n, L.incx), py = pos(i, L.n, L.incy);
    const C xi = x[px], yi = y[py];
    if (beta_zero) {
      y[py] = product(a, xi);
      continue;
    }
    const T p1 = a.re * xi.re, p2 = a.im * xi.im, p3 = a.re * xi.im, p4 = a.im * xi.re;
    const T q1 = b.re * yi.re, q2 = b.im * yi.im, q3 = b.re * yi.im, q4 = b.im * yi.re;
    if (!contiguous) y[py] = C{((q1 + p1) - q2) - p2, ((q3 + p3) + q4) + p4};
    else if (sizeof(T) == 4) y[py] = C{((p1 - p2) + q1) - q2, ((p3 + p4) + q3) + q4};
    else y[py] = C{(p1 - p2) + (q1 - q2), (p3 + p4) + (q3 + q4)};
  }
}

template <class C> void scal_model(i64 n, C a, bool quick_one, std::vector<C>& x, i64 incx) {
  if (n <= 0 || (quick_one && a.re == 1 && a.im == 0)) return;
  for (i64 i = 0; i < n; ++i) {
    const i64 p = pos(i, n, incx);
    x[p] = product(a, x[p]);
  }
}

// ---- buffers ----

// A guarded vector whose elements are moved with memcpy only (a double-complex vector 4 bytes
// past a boundary holds misaligned doubles). Under AddressSanitizer the 64 bytes on either side
// are poisoned, so that a kernel reading outside its vector, even within the 16-byte unit of its
// first or last element, is reported; the canaries are read with the poison lifted.
template <class C> class Buf {
 public:
  Buf(size_t count, int offset) : g_(count, size_t(offset)) { fence_.emplace(g_, kFence); }
  Buf(size_t count, int offset, vt::Rng& rng) : Buf(count, offset) {
    std::vector<C> v(count);
    rng.fill(v.data(), count);
    assign(v);
  }
  Buf(const Buf&) = delete;
  Buf& operator=(const Buf&) = delete;

  C* data() { return g_.data(); }
  size_t size() const { return g_.size(); }
  bool canaries_intact() const {
    fence_.reset();
    const bool intact = g_.canaries_intact();
    fence_.emplace(g_, kFence);
    return intact;
  }
  std::vector<C> values() const { return g_.values(); }
  void assign(const std::vector<C>& v) { g_.assign(v); }
  C get(size_t k) const {
    C v;
    std::memcpy(&v, g_.data() + k, sizeof v);
    return v;
  }
  C operator[](size_t k) const { return get(k); }
  void set(size_t k, C v) { std::memcpy(g_.data() + k, &v, sizeof v); }

 private:
  static constexpr size_t kFence = 64;
  vt::Guarded<C> g_;
  mutable std::optional<vt::ReadFence<C>> fence_;  // declared after g_: lifted before g_ goes
};

// Compares a buffer with the model bit for bit; reports the first difference.
template <class C>
::testing::AssertionResult matches(const Buf<C>& buf, const std::vector<C>& want) {
  if (!buf.canaries_intact()) return ::testing::AssertionFailure() << "written outside the vector";
  const std::vector<C> got = buf.values();
  for (size_t k = 0; k < want.size(); ++k)
    if (!vt::same_bits(got[k].re, want[k].re) || !vt::same_bits(got[k].im, want[k].im))
      return ::testing::AssertionFailure() << "element at " << k << ": " << vt::hex(got[k]) << ", model "
                                           << vt::hex(want[k]);
  return ::testing::AssertionSuccess();
}

struct Incs {
  i64 incx, incy;
};
const Incs kIncs[] = {{1, 1}, {-1, -1}, {1, -1}, {2, 3}, {0, 1}, {1, 0}, {-2, -1}};

template <class C> std::vector<int> offsets();
// Single complex: 0 and 8 run the contiguous classes, 4 is off the 8-byte boundary (strided).
template <> std::vector<int> offsets<c8>() { return {0, 8, 4}; }
// Double complex: 0 and 8 are the two alignment classes; 4 is off the 8-byte boundary.
template <> std::vector<int> offsets<c16>() { return {0, 8, 4}; }

// ---- axpy sweeps ----

struct AxpyCase {
  const char* name;
  bool quick_zero;   // returns at once for alpha = 0
  int block;         // largest block of its ladders
  Rules (*rules)(const Layout&);
};

template <class C>
void sweep_axpy(axpy_fn<C>* f, const AxpyCase& kc, C alpha) {
  vt::Rng rng(7);
  for (const Incs inc : kIncs)
    for (int ox : offsets<C>())
      for (int oy : offsets<C>())
        for (i64 n = 0; n <= 3 * kc.block + 3; ++n) {
          const Layout L{n, inc.incx, inc.incy, ox, oy};
          Buf<C> x(span(n, L.incx), ox, rng);
          Buf<C> y(span(n, L.incy), oy, rng);
          const std::vector<C> x0 = x.values();
          std::vector<C> want = y.values();
          if (n > 0) axpy_model(L, alpha, kc.quick_zero, x0, want, kc.rules(L));
          f(&L.n, &alpha, x.data(), &L.incx, y.data(), &L.incy);
          ASSERT_TRUE(matches(y, want)) << kc.name << " " << L.str();
          ASSERT_TRUE(matches(x, x0)) << kc.name << " changed x, " << L.str();
        }
}

const AxpyCase kZaxpyWep{"xzaxpy_wep", true, 16, zaxpy_wep_rules};
const AxpyCase kZaxpyAWep{"xzaxpy_a_wep", false, 16, zaxpy_wep_rules};
const AxpyCase kZaxpyVyr{"xzaxpy_vyr", true, 16, zaxpy_vyr_rules};
const AxpyCase kZaxpyAVyr{"xzaxpy_a_vyr", false, 16, zaxpy_vyr_rules};
const AxpyCase kCaxpyWep{"xcaxpy_wep", true, 32, caxpy_wep_rules};
const AxpyCase kCaxpyAWep{"xcaxpy_a_wep", false, 32, caxpy_wep_rules};

TEST(ComplexUpdateModel, ZaxpyWepEveryPathAndStep) {
  sweep_axpy(VEK_FN(vek_blas_qj_xzaxpy_wep), kZaxpyWep, c16{0.75, -1.3125});
}
TEST(ComplexUpdateModel, ZaxpyAWepEveryPathAndStep) {
  sweep_axpy(VEK_FN(vek_blas_qj_xzaxpy_a_wep), kZaxpyAWep, c16{-0.3, 0.9});
}
TEST(ComplexUpdateModel, ZaxpyVyrEveryPath) {
  sweep_axpy(VEK_FN(vek_blas_qj_xzaxpy_vyr), kZaxpyVyr, c16{0.75, -1.3125});
}
TEST(ComplexUpdateModel, ZaxpyAVyrEveryPath) {
  sweep_axpy(VEK_FN(vek_blas_qj_xzaxpy_a_vyr), kZaxpyAVyr, c16{-0.3, 0.9});
}
TEST(ComplexUpdateModel, CaxpyWepEveryPath) {
  sweep_axpy(VEK_FN(vek_blas_qj_xcaxpy_wep), kCaxpyWep, c8{0.75f, -1.3125f});
}
TEST(ComplexUpdateModel, CaxpyAWepEveryPath) {
  sweep_axpy(VEK_FN(vek_blas_qj_xcaxpy_a_wep), kCaxpyAWep, c8{-0.3f, 0.9f});
}

// The rules of the straddling paths are not vacuous: on these data their orders give other
// bits than the order of the aligned path, so the sweep above tells them apart.
TEST(ComplexUpdateModel, StraddlingOrdersDifferFromTheAlignedOrder) {
  for (int ox : {0, 8}) {
    const Layout L{51, 1, 1, ox, 8};
    vt::Rng rng(11);
    std::vector<c16> x(51), y(51);
    rng.fill(x.data(), 51);
    rng.fill(y.data(), 51);
    std::vector<c16> straddled = y, aligned = y;
    const c16 a{0.75, -1.3125};
    axpy_model(L, a, true, x, straddled, zaxpy_wep_rules(L));
    axpy_model(L, a, true, x, aligned, uniform(Re::yP1_P2, Im::yP3_P4));
    int differ = 0;
    for (int k = 0; k < 51; ++k)
      differ += !vt::same_bits(straddled[k].re, aligned[k].re) + !vt::same_bits(straddled[k].im, aligned[k].im);
    EXPECT_GT(differ, 0) << "x+" << ox;
  }
}

// Both vectors 8 bytes past a boundary with n = 5: first real part, one step of 4 pairs, last
// imaginary part; the same data 16-byte aligned take the aligned order.
TEST(ComplexUpdateModel, ZaxpyWepFiveElementsBothPast8) {
  auto f = VEK_FN(vek_blas_qj_xzaxpy_wep);
  const c16 a{0.75, -1.3125};
  vt::Rng rng(5);
  std::vector<c16> x(5), y(5);
  rng.fill(x.data(), 5);
  rng.fill(y.data(), 5);
  const i64 n = 5, one = 1;
  for (int off : {8, 0}) {
    Buf<c16> gx(5, off), gy(5, off);
    gx.assign(x);
    gy.assign(y);
    f(&n, &a, gx.data(), &one, gy.data(), &one);
    std::vector<c16> want(5);
    for (int k = 0; k < 5; ++k) {
      const double p1 = a.re * x[k].re, p2 = a.im * x[k].im, p3 = a.re * x[k].im, p4 = a.im * x[k].re;
      if (off == 0) {
        want[k] = {(y[k].re + p1) - p2, (y[k].im + p3) + p4};
      } else {
        want[k].re = (p1 - p2) + y[k].re;  // element 0 alone and the step of 4 pairs share this order
        want[k].im = k == 4 ? p3 + (y[k].im + p4) : (p3 + p4) + y[k].im;
      }
    }
    EXPECT_TRUE(matches(gy, want)) << "offset " << off;
  }
}

// ---- axpby and scal sweeps ----

template <class C> void sweep_axpby(axpby_fn<C>* f, const char* name, C alpha, C beta) {
  vt::Rng rng(8);
  const bool beta_zero = beta.re == 0 && beta.im == 0;
  for (const Incs inc : kIncs)
    for (int ox : offsets<C>())
      for (int oy : offsets<C>())
        for (i64 n = 0; n <= 3 * 8 + 3; ++n) {
          const Layout L{n, inc.incx, inc.incy, ox, oy};
          Buf<C> x(span(n, L.incx), ox, rng);
          Buf<C> y(span(n, L.incy), oy, rng);
          // With beta zero y is only stored: NaN in y must not reach the result.
          if (beta_zero) {
            const part_t<C> nan = std::numeric_limits<part_t<C>>::quiet_NaN();
            y.assign(std::vector<C>(y.size(), C{nan, nan}));
          }
          const std::vector<C> x0 = x.values();
          std::vector<C> want = y.values();
          axpby_model(L, alpha, beta, x0, want);
          f(&L.n, &alpha, x.data(), &L.incx, &beta, y.data(), &L.incy);
          ASSERT_TRUE(matches(y, want)) << name << " " << L.str();
          ASSERT_TRUE(matches(x, x0)) << name << " changed x, " << L.str();
        }
}

TEST(ComplexUpdateModel, CaxpbyEveryPath) {
  auto f = VEK_FN(vek_blas_qj_caxpby_wep);
  sweep_axpby(f, "caxpby_wep", c8{0.75f, -1.3125f}, c8{-0.625f, 1.1f});
  sweep_axpby(f, "caxpby_wep beta 0", c8{0.75f, -1.3125f}, c8{-0.0f, 0.0f});
  sweep_axpby(f, "caxpby_wep alpha 0", c8{0.0f, 0.0f}, c8{2.0f, 0.5f});
}
TEST(ComplexUpdateModel, ZaxpbyWepEveryPath) {
  auto f = VEK_FN(vek_blas_qj_zaxpby_wep);
  sweep_axpby(f, "zaxpby_wep", c16{0.75, -1.3125}, c16{-0.625, 1.1});
  sweep_axpby(f, "zaxpby_wep beta 0", c16{0.75, -1.3125}, c16{0.0, -0.0});
  sweep_axpby(f, "zaxpby_wep alpha 0", c16{0.0, 0.0}, c16{2.0, 0.5});
}
TEST(ComplexUpdateModel, ZaxpbyVyrEveryPath) {
  auto f = VEK_FN(vek_blas_qj_zaxpby_vyr);
  sweep_axpby(f, "zaxpby_vyr", c16{0.75, -1.3125}, c16{-0.625, 1.1});
  sweep_axpby(f, "zaxpby_vyr beta 0", c16{0.75, -1.3125}, c16{0.0, -0.0});
}

template <class C> void sweep_scal(scal_fn<C>* f, const char* name, bool quick_one, int block, C alpha) {
  vt::Rng rng(9);
  for (const i64 inc : {1, -1, 2, -3, 0})
    for (int off : offsets<C>())
      for (i64 n = 0; n <= 3 * block + 3; ++n) {
        Buf<C> x(span(n, inc), off, rng);
        std::vector<C> want = x.values();
        scal_model(n, alpha, quick_one, want, inc);
        f(&n, &alpha, x.data(), &inc);
        ASSERT_TRUE(matches(x, want)) << name << " n=" << n << " incx=" << inc << " x+" << off;
      }
}

TEST(ComplexUpdateModel, ZscalWepEveryPath) {
  sweep_scal(VEK_FN(vek_blas_qj_zscal_wep), "zscal_wep", true, 16, c16{0.75, -1.3125});
}
TEST(ComplexUpdateModel, ZscalVyrEveryPath) {
  sweep_scal(VEK_FN(vek_blas_qj_zscal_vyr), "zscal_vyr", false, 16, c16{0.75, -1.3125});
  sweep_scal(VEK_FN(vek_blas_qj_zscal_vyr), "zscal_vyr alpha 1", false, 16, c16{1.0, 0.0});
}
TEST(ComplexUpdateModel, CscalEveryPath) {
  sweep_scal(VEK_FN(vek_blas_qj_cscal_wep), "cscal_wep", false, 32, c8{0.75f, -1.3125f});
  sweep_scal(VEK_FN(vek_blas_qj_cscal_wep), "cscal_wep alpha 1", false, 32, c8{1.0f, 0.0f});
}

// ---- builds of one operation ----

// Increments (-1, -1) pair the same elements as (1, 1): the double-complex build without the
// newer feature set gives the same bits; the other takes its strided order.
TEST(ComplexUpdateBuilds, ZaxpyReversedUnitIncrements) {
  const c16 a{0.75, -1.3125};
  vt::Rng rng(12);
  for (int ox : {0, 8})
    for (int oy : {0, 8})
      for (i64 n : {1, 2, 5, 9, 17, 38}) {
        Buf<c16> x(n, ox, rng);
        Buf<c16> y(n, oy, rng);
        const std::vector<c16> y0 = y.values();
        const i64 p = 1, m = -1;
        VEK_FN(vek_blas_qj_xzaxpy_wep)(&n, &a, x.data(), &p, y.data(), &p);
        const std::vector<c16> forward = y.values();
        y.assign(y0);
        VEK_FN(vek_blas_qj_xzaxpy_wep)(&n, &a, x.data(), &m, y.data(), &m);
        EXPECT_TRUE(matches(y, forward)) << "n=" << n << " x+" << ox << " y+" << oy;
        y.assign(y0);
        VEK_FN(vek_blas_qj_xzaxpy_vyr)(&n, &a, x.data(), &m, y.data(), &m);
        std::vector<c16> want = y0;
        const Layout L{n, -1, -1, ox, oy};
        axpy_model(L, a, true, x.values(), want, uniform(Re::P1P2_y, Im::P3P4_y));
        EXPECT_TRUE(matches(y, want)) << "vyr n=" << n << " x+" << ox << " y+" << oy;
      }
}

// The two double-complex axpby builds give the same bits on every path.
TEST(ComplexUpdateBuilds, ZaxpbyBuildsBitwiseEqual) {
  auto wep = VEK_FN(vek_blas_qj_zaxpby_wep);
  auto vyr = VEK_FN(vek_blas_qj_zaxpby_vyr);
  vt::Rng rng(13);
  const c16 alphas[] = {{0.75, -1.3125}, {0.0, 0.0}, {-2.5, 0.0}};
  const c16 betas[] = {{-0.625, 1.1}, {0.0, 0.0}, {1.0, 0.0}, {0.0, 3.0}};
  for (const c16 a : alphas)
    for (const c16 b : betas)
      for (const Incs inc : kIncs)
        for (int ox : {0, 8, 4})
          for (int oy : {0, 8})
            for (i64 n : {1, 2, 3, 8, 9, 17, 27}) {
              Buf<c16> x(span(n, inc.incx), ox, rng);
              Buf<c16> y1(span(n, inc.incy), oy, rng);
              Buf<c16> y2(y1.size(), oy);
              y2.assign(y1.values());
              wep(&n, &a, x.data(), &inc.incx, &b, y1.data(), &inc.incy);
              vyr(&n, &a, x.data(), &inc.incx, &b, y2.data(), &inc.incy);
              ASSERT_TRUE(matches(y2, y1.values())) << "n=" << n << " incx=" << inc.incx << " incy=" << inc.incy;
            }
}

// The double-complex scal builds compute the same values wherever both multiply.
TEST(ComplexUpdateBuilds, ZscalBuildsAgreeOffTheQuickReturn) {
  vt::Rng rng(14);
  const c16 a{-1.75, 0.4375};
  for (const i64 inc : {1, -1, 2, 0})
    for (int off : {0, 8, 4})
      for (i64 n : {1, 2, 3, 15, 16, 17, 40}) {
        Buf<c16> x1(span(n, inc), off, rng);
        Buf<c16> x2(x1.size(), off);
        x2.assign(x1.values());
        VEK_FN(vek_blas_qj_zscal_wep)(&n, &a, x1.data(), &inc);
        VEK_FN(vek_blas_qj_zscal_vyr)(&n, &a, x2.data(), &inc);
        ASSERT_TRUE(matches(x2, x1.values())) << "n=" << n << " incx=" << inc << " x+" << off;
      }
}

// ---- quick returns and special values ----

// n <= 0: nothing is read, not even alpha or the increments, and nothing is written.
TEST(ComplexUpdateQuick, NonPositiveLengthReadsNothing) {
  for (const i64 n : {i64(0), i64(-1), i64(-7)}) {
    VEK_FN(vek_blas_qj_xcaxpy_wep)(&n, nullptr, nullptr, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_xcaxpy_a_wep)(&n, nullptr, nullptr, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_xzaxpy_wep)(&n, nullptr, nullptr, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_xzaxpy_a_wep)(&n, nullptr, nullptr, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_xzaxpy_vyr)(&n, nullptr, nullptr, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_xzaxpy_a_vyr)(&n, nullptr, nullptr, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_caxpby_wep)(&n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_zaxpby_wep)(&n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_zaxpby_vyr)(&n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_cscal_wep)(&n, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_zscal_wep)(&n, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_zscal_vyr)(&n, nullptr, nullptr, nullptr);
  }
  SUCCEED();
}

// Every layout the special-value tests run through: each contiguous class and the strided path.
struct Place {
  int ox, oy;
  i64 incx, incy;
};
const Place kPlaces[] = {{0, 0, 1, 1}, {8, 0, 1, 1}, {8, 8, 1, 1}, {0, 8, 1, 1},
                         {0, 0, -1, -1}, {4, 0, 1, 1}, {0, 0, 2, -1}, {8, 8, 1, 0}};

// x with a NaN or infinite part at every third element.
template <class C> void plant_specials(Buf<C>& x) {
  using T = part_t<C>;
  const T inf = std::numeric_limits<T>::infinity(), nan = std::numeric_limits<T>::quiet_NaN();
  std::vector<C> v = x.values();
  for (size_t k = 0; k < v.size(); k += 3) {
    if (k % 2) v[k].re = (k % 4 == 1) ? nan : -inf;
    else v[k].im = (k % 4 == 0) ? inf : nan;
  }
  x.assign(v);
}

template <class C> bool has_special(const C& v) { return !std::isfinite(v.re) || !std::isfinite(v.im); }

template <class C> void axpy_with_zero_alpha(axpy_fn<C>* f, bool quick_zero, const char* name) {
  using T = part_t<C>;
  const C alphas[] = {{T(0), T(0)}, {-T(0), T(0)}, {T(0), -T(0)}, {-T(0), -T(0)}};
  vt::Rng rng(15);
  for (const C a : alphas)
    for (const Place p : kPlaces)
      for (i64 n : {1, 2, 5, 9, 20, 37}) {
        Buf<C> x(span(n, p.incx), p.ox, rng);
        Buf<C> y(span(n, p.incy), p.oy, rng);
        plant_specials(x);
        const std::vector<C> y0 = y.values();
        f(&n, &a, x.data(), &p.incx, y.data(), &p.incy);
        const std::string where = std::string(name) + " n=" + std::to_string(n) + " x+" + std::to_string(p.ox) +
                                  " y+" + std::to_string(p.oy) + " incx=" + std::to_string(p.incx) +
                                  " incy=" + std::to_string(p.incy);
        if (quick_zero) {
          ASSERT_TRUE(matches(y, y0)) << where;
          continue;
        }
        ASSERT_TRUE(y.canaries_intact()) << where;
        for (i64 i = 0; i < n; ++i) {
          const C xi = x[pos(i, n, p.incx)];
          const C yi = y[pos(i, n, p.incy)];
          if (p.incy == 0) {
            if (i == 0) continue;  // y[0] collects every update; checked below
          } else if (has_special(xi)) {
            ASSERT_TRUE(std::isnan(yi.re) && std::isnan(yi.im)) << where << " i=" << i << " " << vt::hex(yi);
          } else {
            // y + 0·x of a finite x: the value of y, up to the sign of a zero.
            const C yo = y0[pos(i, n, p.incy)];
            ASSERT_EQ(yi.re, yo.re) << where << " i=" << i;
            ASSERT_EQ(yi.im, yo.im) << where << " i=" << i;
          }
        }
        if (p.incy == 0) {
          const C y0r = y[0];
          ASSERT_TRUE(std::isnan(y0r.re) && std::isnan(y0r.im)) << where;  // x[0] carries a special part
        }
      }
}

TEST(ComplexUpdateSpecial, ZeroAlphaQuickReturnKeepsYEvenFacingNaN) {
  axpy_with_zero_alpha(VEK_FN(vek_blas_qj_xzaxpy_wep), true, "xzaxpy_wep");
  axpy_with_zero_alpha(VEK_FN(vek_blas_qj_xzaxpy_vyr), true, "xzaxpy_vyr");
  axpy_with_zero_alpha(VEK_FN(vek_blas_qj_xcaxpy_wep), true, "xcaxpy_wep");
}
TEST(ComplexUpdateSpecial, ZeroAlphaWithoutQuickReturnSpreadsNaN) {
  axpy_with_zero_alpha(VEK_FN(vek_blas_qj_xzaxpy_a_wep), false, "xzaxpy_a_wep");
  axpy_with_zero_alpha(VEK_FN(vek_blas_qj_xzaxpy_a_vyr), false, "xzaxpy_a_vyr");
  axpy_with_zero_alpha(VEK_FN(vek_blas_qj_xcaxpy_a_wep), false, "xcaxpy_a_wep");
}

// y = (-0, -0) plus 0·x: a sum of signed zeros is -0 only when every term is -0, so the result
// follows the signs of the products whatever the order, and every path gives the same bits.
// With alpha = +0 + 0i, x = (+, +) and (+, -) give (+0, +0); x = (-, +) keeps the real part -0
// and x = (-, -) keeps the imaginary part -0.
TEST(ComplexUpdateSpecial, ZeroAlphaOnNegativeZeroY) {
  auto f = VEK_FN(vek_blas_qj_xzaxpy_a_wep);
  const c16 a{0.0, 0.0};
  const c16 xs[] = {{1.5, 2.0}, {1.5, -2.0}, {-1.5, 2.0}, {-1.5, -2.0}};
  const c16 want[] = {{0.0, 0.0}, {0.0, 0.0}, {-0.0, 0.0}, {0.0, -0.0}};
  for (const Place p : kPlaces) {
    if (p.incy == 0) continue;
    const i64 n = 8;
    Buf<c16> x(span(n, p.incx), p.ox), y(span(n, p.incy), p.oy);
    for (int s = 0; s < 4; ++s) {
      x.assign(std::vector<c16>(x.size(), xs[s]));
      y.assign(std::vector<c16>(y.size(), c16{-0.0, -0.0}));
      f(&n, &a, x.data(), &p.incx, y.data(), &p.incy);
      for (i64 i = 0; i < n; ++i) {
        const c16 yi = y[pos(i, n, p.incy)];
        ASSERT_BITEQ(yi.re, want[s].re) << "x=" << vt::hex(xs[s]) << " i=" << i << " x+" << p.ox << " y+" << p.oy;
        ASSERT_BITEQ(yi.im, want[s].im) << "x=" << vt::hex(xs[s]) << " i=" << i << " x+" << p.ox << " y+" << p.oy;
      }
    }
  }
}

// alpha = (NaN, 0) is no quick return: every element of y becomes NaN in both parts.
template <class C> void nan_alpha(axpy_fn<C>* f, const char* name) {
  using T = part_t<C>;
  const C a{std::numeric_limits<T>::quiet_NaN(), T(0)};
  vt::Rng rng(16);
  for (const Place p : kPlaces) {
    if (p.incy == 0) continue;
    const i64 n = 21;
    Buf<C> x(span(n, p.incx), p.ox, rng);
    Buf<C> y(span(n, p.incy), p.oy, rng);
    f(&n, &a, x.data(), &p.incx, y.data(), &p.incy);
    ASSERT_TRUE(y.canaries_intact());
    for (i64 i = 0; i < n; ++i) {
      const C yi = y[pos(i, n, p.incy)];
      ASSERT_TRUE(std::isnan(yi.re) && std::isnan(yi.im)) << name << " i=" << i << " x+" << p.ox << " y+" << p.oy;
    }
  }
}

TEST(ComplexUpdateSpecial, NaNAlphaIsNotZero) {
  nan_alpha(VEK_FN(vek_blas_qj_xzaxpy_wep), "xzaxpy_wep");
  nan_alpha(VEK_FN(vek_blas_qj_xzaxpy_a_wep), "xzaxpy_a_wep");
  nan_alpha(VEK_FN(vek_blas_qj_xzaxpy_vyr), "xzaxpy_vyr");
  nan_alpha(VEK_FN(vek_blas_qj_xzaxpy_a_vyr), "xzaxpy_a_vyr");
  nan_alpha(VEK_FN(vek_blas_qj_xcaxpy_wep), "xcaxpy_wep");
  nan_alpha(VEK_FN(vek_blas_qj_xcaxpy_a_wep), "xcaxpy_a_wep");
}

// zscal_wep returns at once for alpha = 1 + 0i (either sign of the zero); zscal_vyr multiplies:
// (5, inf) -> (NaN, inf) and (-0, -0) -> (+0, -0).
TEST(ComplexUpdateSpecial, ZscalAlphaOne) {
  const double inf = std::numeric_limits<double>::infinity();
  const c16 ones[] = {{1.0, 0.0}, {1.0, -0.0}};
  for (const c16 a : ones)
    for (int off : {0, 8})
      for (const i64 inc : {1, -1, 3}) {
        const i64 n = 6;
        Buf<c16> x(span(n, inc), off);
        std::vector<c16> x0(x.size());
        for (size_t k = 0; k < x0.size(); ++k) x0[k] = (k % 2) ? c16{5.0, inf} : c16{-0.0, -0.0};
        const std::uint64_t snan_bits = 0x7ff0000000000001ull;  // a signalling NaN stays as it is
        std::memcpy(&x0[0].im, &snan_bits, 8);
        x.assign(x0);
        VEK_FN(vek_blas_qj_zscal_wep)(&n, &a, x.data(), &inc);
        ASSERT_TRUE(matches(x, x0)) << "zscal_wep x+" << off << " incx=" << inc;
        VEK_FN(vek_blas_qj_zscal_vyr)(&n, &a, x.data(), &inc);
        ASSERT_TRUE(x.canaries_intact());
        const i64 step = inc < 0 ? -inc : inc;
        for (i64 k = step; k < i64(x.size()); k += step) {
          const c16 v = x[k];
          if (x0[k].re == 5.0) {
            EXPECT_TRUE(std::isnan(v.re)) << vt::hex(v);
            EXPECT_BITEQ(v.im, inf);
          } else {
            const c16 want = product(a, x0[k]);  // (+0, -0) for alpha = 1 + 0i
            EXPECT_BITEQ(v.re, want.re);
            EXPECT_BITEQ(v.im, want.im);
            if (!std::signbit(a.im)) {
              EXPECT_BITEQ(v.re, 0.0);
              EXPECT_BITEQ(v.im, -0.0);
            }
          }
        }
      }
}

// scal by zero without a quick return: finite elements become signed zeros (the model's signs),
// elements with an infinite or NaN part become NaN in both parts.
template <class C> void scal_by_zero(scal_fn<C>* f, const char* name) {
  using T = part_t<C>;
  vt::Rng rng(17);
  for (const C a : {C{T(0), T(0)}, C{-T(0), T(0)}})
    for (int off : {0, 8, 4})
      for (const i64 inc : {1, 2}) {
        const i64 n = 37;
        Buf<C> x(span(n, inc), off, rng);
        plant_specials(x);
        std::vector<C> want = x.values();
        const std::vector<C> x0 = want;
        scal_model(n, a, false, want, inc);
        f(&n, &a, x.data(), &inc);
        ASSERT_TRUE(x.canaries_intact());
        for (i64 i = 0; i < n; ++i) {
          const i64 k = pos(i, n, inc);
          if (has_special(x0[k])) {
            ASSERT_TRUE(std::isnan(x[k].re) && std::isnan(x[k].im)) << name << " k=" << k;
          } else {
            ASSERT_BITEQ(x[k].re, want[k].re) << name << " k=" << k;
            ASSERT_BITEQ(x[k].im, want[k].im) << name << " k=" << k;
            ASSERT_EQ(x[k].re, T(0));
            ASSERT_EQ(x[k].im, T(0));
          }
        }
      }
}

TEST(ComplexUpdateSpecial, ScalByZero) {
  scal_by_zero(VEK_FN(vek_blas_qj_cscal_wep), "cscal_wep");
  scal_by_zero(VEK_FN(vek_blas_qj_zscal_vyr), "zscal_vyr");
}

// axpby: alpha = 0 and beta = 1 leaves y untouched even facing NaN in x; beta = 0 with y full of
// NaN stores alpha·x exactly (the sweeps check every alignment).
template <class C> void axpby_quick(axpby_fn<C>* f, const char* name) {
  using T = part_t<C>;
  vt::Rng rng(18);
  const C zeros[] = {{T(0), T(0)}, {-T(0), -T(0)}};
  const C ones[] = {{T(1), T(0)}, {T(1), -T(0)}};
  for (const C a : zeros)
    for (const C b : ones)
      for (const Place p : kPlaces) {
        const i64 n = 13;
        Buf<C> x(span(n, p.incx), p.ox, rng);
        Buf<C> y(span(n, p.incy), p.oy, rng);
        plant_specials(x);
        const std::vector<C> y0 = y.values();
        f(&n, &a, x.data(), &p.incx, &b, y.data(), &p.incy);
        ASSERT_TRUE(matches(y, y0)) << name << " x+" << p.ox << " y+" << p.oy;
      }
  // alpha = 0 with beta = 2 is no quick return: 0·inf makes NaN.
  const C a{T(0), T(0)}, b{T(2), T(0)};
  const i64 n = 4, one = 1;
  Buf<C> x(4, 0, rng), y(4, 0, rng);
  C x2 = x[2];
  x2.re = std::numeric_limits<T>::infinity();
  x.set(2, x2);
  const std::vector<C> y0 = y.values();
  f(&n, &a, x.data(), &one, &b, y.data(), &one);
  EXPECT_EQ(y[0].re, 2 * y0[0].re);
  EXPECT_TRUE(std::isnan(y[2].re) && std::isnan(y[2].im));
}

TEST(ComplexUpdateSpecial, AxpbyQuickReturnAndZeroAlpha) {
  axpby_quick(VEK_FN(vek_blas_qj_caxpby_wep), "caxpby_wep");
  axpby_quick(VEK_FN(vek_blas_qj_zaxpby_wep), "zaxpby_wep");
  axpby_quick(VEK_FN(vek_blas_qj_zaxpby_vyr), "zaxpby_vyr");
}

// incy = 0: y[0] ends as the left-to-right accumulation of the n updates; incx = 0 in scal
// multiplies x[0] n times (the sweeps check the bits; here the values are plain to read).
TEST(ComplexUpdateSpecial, ZeroIncrementAccumulates) {
  const i64 n = 5, one = 1, zero = 0;
  const c16 a{2.0, 0.0};
  Buf<c16> x(5, 0), y(1, 0);
  for (int k = 0; k < 5; ++k) x.set(k, c16{double(k + 1), -double(k + 1)});
  y.set(0, c16{0.5, 0.5});
  VEK_FN(vek_blas_qj_xzaxpy_wep)(&n, &a, x.data(), &one, y.data(), &zero);
  EXPECT_EQ(y[0].re, 30.5);
  EXPECT_EQ(y[0].im, -29.5);
  Buf<c8> s(1, 0);
  s.set(0, c8{1.0f, 1.0f});
  const c8 i2{0.0f, 2.0f};  // (1 + i)·(2i)^5 = (1 + i)·32i = -32 + 32i
  VEK_FN(vek_blas_qj_cscal_wep)(&n, &i2, s.data(), &zero);
  EXPECT_EQ(s[0].re, -32.0f);
  EXPECT_EQ(s[0].im, 32.0f);
  ASSERT_TRUE(s.canaries_intact());
}

// ---- against the reference BLAS ----

// Within a rounding bound: every result part is a sum of a few rounded products; with incy = 0
// up to n updates accumulate. mag holds the sum of the magnitudes that flowed into each part.
template <class T> bool close(T got, T ref, long double mag, i64 updates) {
  const long double eps = std::numeric_limits<T>::epsilon();
  return std::fabs((long double)got - (long double)ref) <= 8 * (updates + 1) * eps * mag + std::numeric_limits<T>::min();
}

template <class C>
void axpy_against_reference(axpy_fn<C>* f, axpy_fn<C>* ref, const char* name) {
  vt::Rng rng(19);
  const C alpha{part_t<C>(0.8125), part_t<C>(-1.5)};
  for (const Incs inc : kIncs)
    for (int ox : {0, 8})
      for (int oy : {0, 8})
        for (i64 n : {1, 3, 7, 16, 33, 70}) {
          Buf<C> x(span(n, inc.incx), ox, rng);
          Buf<C> y(span(n, inc.incy), oy, rng);
          std::vector<C> r = y.values();
          std::vector<long double> mre(r.size()), mim(r.size());
          for (size_t k = 0; k < r.size(); ++k) mre[k] = std::fabs(r[k].re), mim[k] = std::fabs(r[k].im);
          for (i64 i = 0; i < n; ++i) {
            const C xi = x[pos(i, n, inc.incx)];
            const i64 py = pos(i, n, inc.incy);
            mre[py] += std::fabs(alpha.re * xi.re) + std::fabs(alpha.im * xi.im);
            mim[py] += std::fabs(alpha.re * xi.im) + std::fabs(alpha.im * xi.re);
          }
          f(&n, &alpha, x.data(), &inc.incx, y.data(), &inc.incy);
          ref(&n, &alpha, x.data(), &inc.incx, r.data(), &inc.incy);
          const i64 updates = inc.incy == 0 ? n : 1;
          for (size_t k = 0; k < r.size(); ++k) {
            ASSERT_TRUE(close(y[k].re, r[k].re, mre[k], updates)) << name << " n=" << n << " k=" << k;
            ASSERT_TRUE(close(y[k].im, r[k].im, mim[k], updates)) << name << " n=" << n << " k=" << k;
          }
        }
}

TEST(ComplexUpdateOracle, AxpyAgainstReference) {
  using oracle::lib;
  auto zref = oracle::get<axpy_fn<c16>>(lib::ref64, "zaxpy_");
  auto cref = oracle::get<axpy_fn<c8>>(lib::ref64, "caxpy_");
  axpy_against_reference(VEK_FN(vek_blas_qj_xzaxpy_wep), zref, "xzaxpy_wep");
  axpy_against_reference(VEK_FN(vek_blas_qj_xzaxpy_a_wep), zref, "xzaxpy_a_wep");
  axpy_against_reference(VEK_FN(vek_blas_qj_xzaxpy_vyr), zref, "xzaxpy_vyr");
  axpy_against_reference(VEK_FN(vek_blas_qj_xzaxpy_a_vyr), zref, "xzaxpy_a_vyr");
  axpy_against_reference(VEK_FN(vek_blas_qj_xcaxpy_wep), cref, "xcaxpy_wep");
  axpy_against_reference(VEK_FN(vek_blas_qj_xcaxpy_a_wep), cref, "xcaxpy_a_wep");
}

// The reference scal does nothing for incx <= 0, so it is compared on positive increments.
template <class C> void scal_against_reference(scal_fn<C>* f, scal_fn<C>* ref, const char* name) {
  vt::Rng rng(20);
  const C alpha{part_t<C>(-0.6875), part_t<C>(1.25)};
  for (const i64 inc : {1, 2, 3})
    for (int off : {0, 8})
      for (i64 n : {1, 2, 15, 33, 70}) {
        Buf<C> x(span(n, inc), off, rng);
        const std::vector<C> x0 = x.values();
        std::vector<C> r = x0;
        f(&n, &alpha, x.data(), &inc);
        ref(&n, &alpha, r.data(), &inc);
        for (size_t k = 0; k < r.size(); ++k) {
          const long double mre = std::fabs(alpha.re * x0[k].re) + std::fabs(alpha.im * x0[k].im);
          const long double mim = std::fabs(alpha.re * x0[k].im) + std::fabs(alpha.im * x0[k].re);
          ASSERT_TRUE(close(x[k].re, r[k].re, mre, 1)) << name << " n=" << n << " k=" << k;
          ASSERT_TRUE(close(x[k].im, r[k].im, mim, 1)) << name << " n=" << n << " k=" << k;
        }
      }
}

TEST(ComplexUpdateOracle, ScalAgainstReference) {
  using oracle::lib;
  scal_against_reference(VEK_FN(vek_blas_qj_zscal_wep), oracle::get<scal_fn<c16>>(lib::ref64, "zscal_"), "zscal_wep");
  scal_against_reference(VEK_FN(vek_blas_qj_zscal_vyr), oracle::get<scal_fn<c16>>(lib::ref64, "zscal_"), "zscal_vyr");
  scal_against_reference(VEK_FN(vek_blas_qj_cscal_wep), oracle::get<scal_fn<c8>>(lib::ref64, "cscal_"), "cscal_wep");
}

// axpby has no reference routine: compared with a long-double evaluation of alpha·x + beta·y,
// and with OpenBLAS (32-bit integers) on positive increments.
template <class C> using openblas_axpby = void(const int*, const C*, const C*, const int*, const C*, C*, const int*);

template <class C>
void axpby_against_peers(axpby_fn<C>* f, openblas_axpby<C>* ob, const char* name) {
  using T = part_t<C>;
  vt::Rng rng(21);
  const C alpha{T(0.8125), T(-1.5)};
  const C betas[] = {{T(-0.375), T(0.625)}, {T(0), T(0)}, {T(1), T(0)}};
  for (const C beta : betas)
    for (const Incs inc : kIncs)
      for (int ox : {0, 8})
        for (int oy : {0, 8})
          for (i64 n : {1, 3, 8, 17, 40}) {
            Buf<C> x(span(n, inc.incx), ox, rng);
            Buf<C> y(span(n, inc.incy), oy, rng);
            std::vector<C> y0 = y.values(), peer = y0;
            f(&n, &alpha, x.data(), &inc.incx, &beta, y.data(), &inc.incy);
            // Long-double model, one element at a time.
            std::vector<long double> re(y0.size()), im(y0.size()), mag(y0.size());
            std::vector<bool> touched(y0.size());
            for (size_t k = 0; k < y0.size(); ++k) re[k] = y0[k].re, im[k] = y0[k].im, mag[k] = 0;
            for (i64 i = 0; i < n; ++i) {
              const C xi = x[pos(i, n, inc.incx)];
              const i64 py = pos(i, n, inc.incy);
              touched[py] = true;
              const long double yr = re[py], yi = im[py];
              re[py] = (long double)alpha.re * xi.re - (long double)alpha.im * xi.im + beta.re * yr - beta.im * yi;
              im[py] = (long double)alpha.re * xi.im + (long double)alpha.im * xi.re + beta.re * yi + beta.im * yr;
              mag[py] = std::fabs((long double)alpha.re * xi.re) + std::fabs((long double)alpha.im * xi.im) +
                        std::fabs((long double)alpha.re * xi.im) + std::fabs((long double)alpha.im * xi.re) +
                        (std::fabs(beta.re) + std::fabs(beta.im)) * (std::fabs(yr) + std::fabs(yi) + mag[py]);
            }
            const i64 updates = inc.incy == 0 ? n : 1;
            for (size_t k = 0; k < y0.size(); ++k) {
              if (!touched[k]) {
                ASSERT_TRUE(vt::same_bits(y[k].re, y0[k].re) && vt::same_bits(y[k].im, y0[k].im)) << name << " k=" << k;
                continue;
              }
              ASSERT_TRUE(close(y[k].re, (T)re[k], mag[k], updates)) << name << " n=" << n << " k=" << k;
              ASSERT_TRUE(close(y[k].im, (T)im[k], mag[k], updates)) << name << " n=" << n << " k=" << k;
            }
            if (inc.incx > 0 && inc.incy > 0) {
              const int n32 = int(n), ix = int(inc.incx), iy = int(inc.incy);
              ob(&n32, &alpha, x.data(), &ix, &beta, peer.data(), &iy);
              for (size_t k = 0; k < y0.size(); ++k) {
                ASSERT_TRUE(close(y[k].re, peer[k].re, mag[k] + 1e-30L, 2)) << name << " vs OpenBLAS n=" << n << " k=" << k;
                ASSERT_TRUE(close(y[k].im, peer[k].im, mag[k] + 1e-30L, 2)) << name << " vs OpenBLAS n=" << n << " k=" << k;
              }
            }
          }
}

TEST(ComplexUpdateOracle, AxpbyAgainstPeers) {
  using oracle::lib;
  // OpenBLAS picks its kernels when it is loaded and may pick newer ones than an emulated older
  // processor runs: without AVX2, have it take its Core 2 kernels.
  if (!__builtin_cpu_supports("avx2")) setenv("OPENBLAS_CORETYPE", "Core2", 1);
  auto zob = oracle::get<openblas_axpby<c16>>(lib::openblas, "zaxpby_");
  auto cob = oracle::get<openblas_axpby<c8>>(lib::openblas, "caxpby_");
  axpby_against_peers(VEK_FN(vek_blas_qj_zaxpby_wep), zob, "zaxpby_wep");
  axpby_against_peers(VEK_FN(vek_blas_qj_zaxpby_vyr), zob, "zaxpby_vyr");
  axpby_against_peers(VEK_FN(vek_blas_qj_caxpby_wep), cob, "caxpby_wep");
}

}  // namespace
