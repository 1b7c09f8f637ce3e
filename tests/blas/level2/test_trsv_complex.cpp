// Complex triangular solve: the twelve single-complex and twelve double-complex kernels of one
// diagonal block, the two blocked drivers and the two quotients.
//
//   - every kernel bit for bit against a scalar model: single complex with its two-lane sums, the
//     column pairs, the odd column and the peels keyed on the Part's reference addresses (A and x at
//     0, 4, 8 and 12 bytes past 16); double complex in the reference's order with the 80-bit
//     quotient; increments 1, -1, 2, -3, sentinel gaps untouched;
//   - the unit-diagonal kernels whose order is the reference's (single column forms, every double
//     one) bit for bit against the reference BLAS (no zero in x);
//   - the drivers against the reference by backward error, every letter in lower case;
//   - the quotients against a double (single complex) and a long double (double complex) model,
//     with the 1e30 and 1e300 cases finite, and a zero pivot giving (NaN, NaN) even for x = 0;
//   - the double-complex driver's schedule for n = 70 through the recorded core gemv calls.
#include <algorithm>
#include <array>
#include <complex>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas/kernel/qj/level2/trsv.h"
#include "blas/kernel/qj/level2/trsv_family.hpp"
#include "common/unaligned.hpp"
#include "oracles/oracles.hpp"
#include "vek/blas2.h"
#include "vek_test.hpp"

namespace {

using vt::i64;
using vek::trsv::member;
using vek::trsv::x_convention;

template <class C>
using kernel_fn = void(const i64*, const C*, const i64*, C*, const i64*);
template <class C>
using driver_fn = void(const char*, const char*, const char*, const i64*, const C*, const i64*, C*, const i64*);
template <class C>
using ref_fn = void(const char*, const char*, const char*, const i64*, const C*, const i64*, C*, const i64*, size_t,
                    size_t, size_t);

template <class C>
constexpr bool single = sizeof(C) == 8;
template <class C>
using part = std::conditional_t<single<C>, float, double>;

template <class C>
kernel_fn<C>* kernel(const member& m) {
  std::string name = std::string("vek_blas_qj_") + (single<C> ? 'c' : 'z') + "trsv_" + m.uplo + m.op + m.diag;
  return vt::fn<kernel_fn<C>>(name.c_str());
}
template <class C>
driver_fn<C>* driver() {
  return vt::fn<driver_fn<C>>(single<C> ? "vek_blas_qj_ctrsv" : "vek_blas_qj_ztrsv");
}
template <class C>
ref_fn<C>* reference() {
  return oracle::get<ref_fn<C>>(oracle::lib::ref64, single<C> ? "ctrsv_" : "ztrsv_");
}

// ---- the model's arithmetic, written out ----
template <class C>
C cmul(C a, C b) {
  return C{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
template <class C>
C csub(C a, C b) {
  return C{a.re - b.re, a.im - b.im};
}
template <class C>
C cadd(C a, C b) {
  return C{a.re + b.re, a.im + b.im};
}
template <class C>
C cconj(C a) {
  return C{a.re, -a.im};
}
// The wide parts are held in volatile variables: the compiler would otherwise be free to narrow
// the division of widened narrow operands.
vek_complex8 model_quotient(vek_complex8 v, vek_complex8 d) {
  double dr = d.re, di = d.im, vr = v.re, vi = v.im, s = dr * dr + di * di;
  volatile double re = (dr * vr + di * vi) / s, im = (dr * vi - di * vr) / s;
  return {float(re), float(im)};
}
vek_complex16 model_quotient(vek_complex16 v, vek_complex16 d) {
  long double dr = d.re, di = d.im, vr = v.re, vi = v.im, s = dr * dr + di * di;
  volatile long double re = (vr * dr + vi * di) / s, im = (vi * dr - vr * di) / s;
  return {double(re), double(im)};
}

i64 peel16(const void* p) {
  auto u = reinterpret_cast<std::uintptr_t>(p) % 16;
  return u == 0 ? 0 : u == 8 ? 1 : -1;
}

template <class C>
struct model {
  i64 n, lda, inc;
  const C* a;
  C* x1;
  bool upper, unit;
  char op;  // 'n', 't', 'c'
  C A(i64 i, i64 j) const { return vek::load(a, (i - 1) + (j - 1) * lda); }
  C opA(i64 i, i64 j) const { return op == 'c' ? cconj(A(i, j)) : A(i, j); }
  C X(i64 k) const { return vek::load(x1, (k - 1) * inc); }
  void setX(i64 k, C v) { vek::store(x1, (k - 1) * inc, v); }
  C div(C t, i64 j) const { return unit ? t : model_quotient(t, opA(j, j)); }

  // s minus opA(rows[r], col)*x(rows[r]); rows [p, vend) alternate between two lanes.
  C dot(C s, const std::vector<i64>& rows, i64 col, i64 step, i64 minimum, i64 peel) const {
    i64 m = i64(rows.size()), p = 0, vend = 0;
    if (peel >= 0 && m >= minimum && m >= peel + step) {
      p = peel;
      vend = peel + (m - peel) / step * step;
    }
    C l[2] = {s, C{0, 0}};
    i64 r = 0;
    if (vend == 0) {
      for (; r < m; ++r) s = csub(s, cmul(opA(rows[r], col), X(rows[r])));
      return s;
    }
    for (; r < p; ++r) l[0] = csub(l[0], cmul(opA(rows[r], col), X(rows[r])));
    for (; r < vend; ++r) l[(r - p) % 2] = csub(l[(r - p) % 2], cmul(opA(rows[r], col), X(rows[r])));
    s = cadd(l[0], l[1]);
    for (; r < m; ++r) s = csub(s, cmul(opA(rows[r], col), X(rows[r])));
    return s;
  }
  static std::vector<i64> range(i64 from, i64 to) {  // inclusive, either direction
    std::vector<i64> v;
    if (from <= to)
      for (i64 k = from; k <= to; ++k) v.push_back(k);
    else
      for (i64 k = from; k >= to; --k) v.push_back(k);
    return v;
  }
  static std::vector<i64> none() { return {}; }

  void run() {
    if (n <= 0) return;
    if (op == 'n') {
      for (i64 s = 0; s < n; ++s) {
        i64 j = upper ? n - s : 1 + s;
        C xj = div(X(j), j);
        setX(j, xj);
        for (i64 i = upper ? 1 : j + 1; i <= (upper ? j - 1 : n); ++i) setX(i, csub(X(i), cmul(xj, A(i, j))));
      }
      return;
    }
    auto rows = [&](i64 lo, i64 hi, bool desc) { return lo > hi ? none() : desc ? range(hi, lo) : range(lo, hi); };
    if (!single<C>) {  // the reference's order, one term at a time
      for (i64 s = 0; s < n; ++s) {
        i64 j = upper ? 1 + s : n - s;
        auto rs = upper ? rows(1, j - 1, false) : rows(j + 1, n, true);
        C t = X(j);
        for (i64 k : rs) t = csub(t, cmul(opA(k, j), X(k)));
        setX(j, div(t, j));
      }
      return;
    }
    if (inc != 1) {
      for (i64 s = 0; s < n; ++s) {
        i64 j = upper ? 1 + s : n - s;
        auto rs = upper ? rows(1, j - 1, false) : rows(j + 1, n, true);
        i64 peel = upper ? peel16(a + (j - 1) * lda) : 0;
        setX(j, div(dot(X(j), rs, j, 8, 8, peel), j));
      }
      return;
    }
    i64 q = 0;
    for (; q < n / 2; ++q) {
      i64 j = upper ? 1 + 2 * q : n - 2 * q, k = upper ? j + 1 : j - 1;
      auto rs = upper ? rows(1, j - 1, false) : rows(j + 1, n, true);
      i64 peel = upper ? peel16(a + (k - 1) * lda) : 0;
      C s1 = dot(X(j), rs, j, 4, 4, peel), s2 = dot(X(k), rs, k, 4, 4, peel);
      C xj = div(s1, j);
      s2 = csub(s2, cmul(opA(j, k), xj));
      C xk = div(s2, k);
      setX(j, xj);
      setX(k, xk);
    }
    if (n % 2 == 1) {
      i64 j = upper ? n : 1;
      auto rs = upper ? rows(1, n - 1, false) : rows(2, n, false);
      i64 peel = n >= 2 ? peel16(x1 + (upper ? 0 : 1)) : 0;
      setX(j, div(dot(X(j), rs, j, 8, 8, peel), j));
    }
  }
};

template <class C>
void fill_triangle(vt::Guarded<C>& a, i64 n, i64 lda, bool upper, bool unit, vt::Rng& rng) {
  using R = part<C>;
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < lda; ++i) {
      C v{R(NAN), R(NAN)};
      if (i < n && (upper ? i < j : i > j)) v = C{R(rng.uniform() / double(n)), R(rng.uniform() / double(n))};
      if (i == j && !unit) v = C{R(rng.uniform(1, 2) * (rng.uniform() < 0 ? -1 : 1)), R(rng.uniform(-1, 1))};
      vek::store(a.data(), i + j * lda, v);
    }
}

i64 handed_index(x_convention conv, i64 n, i64 inc, i64 k) {
  return (conv == x_convention::strided && inc < 0 ? (k - n) : (k - 1)) * inc;
}

template <class C>
void kernels_match_model(const std::vector<i64>& sizes, int min_runs) {
  vt::Rng rng(31 + sizeof(C) + sizes.size());
  int runs = 0;
  for (const member& m : vek::trsv::complex_members) {
    auto* k = kernel<C>(m);
    const bool upper = m.u == vek::opt::uplo::upper, unit = m.d == vek::opt::diag::unit;
    for (i64 n : sizes)
      for (i64 inc : {1, -1, 2, -3})
        for (size_t aoff : {0, 4, 8, 12})
          for (size_t xoff : {0, 4, 8, 12}) {
            if (!single<C> && (aoff % 8 != 0 || xoff % 8 != 0) && aoff != xoff) continue;
            const i64 lda = n + 1 + (aoff / 4) % 2;
            vt::Guarded<C> a(size_t(std::max<i64>(lda * n, 1)), aoff);
            fill_triangle(a, n, lda, upper, unit, rng);
            const i64 span = n == 0 ? 1 : 1 + (n - 1) * std::abs(inc);
            vt::Guarded<C> x(size_t(span), xoff), xm(size_t(span), xoff);
            for (i64 i = 0; i < span; ++i)
              vek::store(x.data(), i, C{part<C>(rng.uniform()), part<C>(rng.uniform())});
            std::memcpy(xm.data(), x.data(), size_t(span) * sizeof(C));
            i64 shift = inc < 0 && m.conv == x_convention::first_element ? (n - 1) * -inc : 0;
            model<C> md{n, lda, inc, a.data(), xm.data() + shift + handed_index(m.conv, n, inc, 1), upper, unit, m.op};
            md.run();
            k(&n, a.data(), &lda, x.data() + shift, &inc);
            ++runs;
            ASSERT_EQ(std::memcmp(x.data(), xm.data(), size_t(span) * sizeof(C)), 0)
                << m.uplo << m.op << m.diag << " n=" << n << " inc=" << inc << " aoff=" << aoff << " xoff=" << xoff;
            ASSERT_TRUE(x.canaries_intact());
          }
  }
  EXPECT_GT(runs, min_runs);
}
const std::vector<i64> small_orders = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 18, 19, 31, 32, 33};
TEST(TrsvComplexKernels, SingleMatchTheModelBitForBit) { kernels_match_model<vek_complex8>(small_orders, 1000); }
TEST(TrsvComplexKernels, DoubleMatchTheModelBitForBit) { kernels_match_model<vek_complex16>(small_orders, 1000); }
// Orders whose vector loops (column updates, the pairs' sweeps, the odd column, the strided dots)
// run several trips after each peel: A and x at 0, 4, 8 and 12 bytes past a 16-byte boundary, an
// even and an odd order for the pairs and their leftover column.
TEST(TrsvComplexKernels, VectorPathsAtEveryAlignment) {
  kernels_match_model<vek_complex8>(std::vector<i64>{40, 41, 64, 67}, 500);
  kernels_match_model<vek_complex16>(std::vector<i64>{40, 41}, 200);
}

// Unit-diagonal kernels in the reference's order equal the reference bit for bit.
template <class C>
void unit_kernels_match_reference() {
  vt::Rng rng(77);
  for (const member& m : vek::trsv::complex_members) {
    if (m.d != vek::opt::diag::unit || (single<C> && m.o != vek::opt::trans::n)) continue;
    for (i64 n : {1, 4, 7, 9, 17, 32})
      for (i64 inc : {1, -1, 3}) {
        const i64 lda = n + 2;
        vt::Guarded<C> a(size_t(lda * n), 0);
        fill_triangle(a, n, lda, m.u == vek::opt::uplo::upper, true, rng);
        const i64 span = 1 + (n - 1) * std::abs(inc);
        std::vector<C> x(static_cast<size_t>(span)), xr;
        for (auto& v : x) v = C{part<C>(rng.uniform(0.5, 1.5)), part<C>(rng.uniform(0.5, 1.5))};
        xr = x;
        i64 shift = inc < 0 && m.conv == x_convention::first_element ? (n - 1) * -inc : 0;
        kernel<C>(m)(&n, a.data(), &lda, x.data() + shift, &inc);
        char u = m.uplo, t = m.op, d = 'u';
        reference<C>()(&u, &t, &d, &n, a.data(), &lda, xr.data(), &inc, 1, 1, 1);
        ASSERT_EQ(std::memcmp(x.data(), xr.data(), x.size() * sizeof(C)), 0) << m.uplo << m.op << " n=" << n;
      }
  }
}
TEST(TrsvComplexKernels, UnitKernelsInTheReferenceOrderEqualTheReference) {
  unit_kernels_match_reference<vek_complex8>();
  unit_kernels_match_reference<vek_complex16>();
}

template <class C>
void drivers_match_reference() {
  vt::Rng rng(555);
  const double eps = std::numeric_limits<part<C>>::epsilon();
  for (i64 n : {1, 3, 31, 32, 33, 64, 65, 70, 100})
    for (char u : {'u', 'l'})
      for (char t : {'n', 't', 'c'})
        for (char d : {'n', 'u'})
          for (i64 inc : {1, -1, 2, -3}) {
            const i64 lda = n + 3;
            vt::Guarded<C> a(size_t(lda * n), 0);
            fill_triangle(a, n, lda, u == 'u', d == 'u', rng);
            std::vector<C> ac(size_t(lda * n));
            std::memcpy(ac.data(), a.data(), ac.size() * sizeof(C));
            for (auto& v : ac)
              if (std::isnan(v.re)) v = C{0, 0};
            const i64 span = 1 + (n - 1) * std::abs(inc);
            std::vector<C> b(static_cast<size_t>(span)), x;
            for (auto& v : b) v = C{part<C>(rng.uniform()), part<C>(rng.uniform())};
            x = b;
            driver<C>()(&u, &t, &d, &n, a.data(), &lda, x.data(), &inc);
            auto xi = [&](const std::vector<C>& v, i64 k) { return v[size_t((inc > 0 ? k - 1 : k - n) * inc)]; };
            for (i64 i = 1; i <= n; ++i) {
              std::complex<double> r(xi(b, i).re, xi(b, i).im);
              double s = std::abs(r);
              for (i64 k = 1; k <= n; ++k) {
                bool in = u == 'u' ? (t == 'n' ? k >= i : k <= i) : (t == 'n' ? k <= i : k >= i);
                if (!in) continue;
                C e = t == 'n' ? ac[size_t((i - 1) + (k - 1) * lda)] : ac[size_t((k - 1) + (i - 1) * lda)];
                std::complex<double> ee(e.re, t == 'c' ? -e.im : e.im);
                if (i == k && d == 'u') ee = 1;
                std::complex<double> xk(xi(x, k).re, xi(x, k).im);
                r -= ee * xk;
                s += std::abs(ee) * std::abs(xk);
              }
              ASSERT_LE(std::abs(r), 8 * n * eps * s) << u << t << d << " n=" << n << " inc=" << inc;
            }
          }
}
TEST(TrsvComplexDrivers, SingleAgainstTheReference) { drivers_match_reference<vek_complex8>(); }
TEST(TrsvComplexDrivers, DoubleAgainstTheReference) { drivers_match_reference<vek_complex16>(); }

TEST(TrsvComplexDrivers, ScheduleOfTheDoubleComplexOrderSeventy) {
  const i64 lda = 70, n = 70;
  std::vector<vek_complex16> a(size_t(lda * n), {0.01, 0});
  for (i64 i = 0; i < n; ++i) a[size_t(i + i * lda)] = {2, 0};
  auto run = [&](char u, char t, i64 inc) {
    std::vector<vek_complex16> x(size_t(1 + (n - 1) * std::abs(inc)), {1, 0});
    vek_core_test_record_gemv(1);
    driver<vek_complex16>()(&u, &t, "n", &n, a.data(), &lda, x.data(), &inc);
    std::vector<std::array<i64, 5>> v;
    auto off = [](const void* p, const void* b) {
      return (reinterpret_cast<std::intptr_t>(p) - reinterpret_cast<std::intptr_t>(b)) / i64(sizeof(vek_complex16));
    };
    for (i64 i = 0; i < vek_core_test_gemv_calls(); ++i) {
      auto c = vek_core_test_gemv_call(i);
      v.push_back({c.m, c.n, off(c.a, a.data()), off(c.x, x.data()), off(c.y, x.data())});
    }
    vek_core_test_record_gemv(0);
    return v;
  };
  auto A = [&](i64 i, i64 j) { return (i - 1) + (j - 1) * lda; };
  using row = std::array<i64, 5>;
  // Upper, N, incx = 1: updates m = 38 at A(1,39) and m = 6 at A(1,7).
  EXPECT_EQ(run('u', 'n', 1), (std::vector<row>{{38, 32, A(1, 39), 38, 0}, {6, 32, A(1, 7), 6, 0}}));
  // Upper, T: m = 32, n = 32 at A(1,33); m = 64, n = 6 at A(1,65).
  EXPECT_EQ(run('u', 't', 1), (std::vector<row>{{32, 32, A(1, 33), 0, 32}, {64, 6, A(1, 65), 0, 64}}));
  // Lower, T: m = 32, n = 32 at A(39,7), xs = x(39..70), y = x(7..38); m = 64, n = 6 at A(7,1).
  EXPECT_EQ(run('l', 'c', 1), (std::vector<row>{{32, 32, A(39, 7), 38, 6}, {64, 6, A(7, 1), 6, 0}}));
  // incx = -2, upper, N: xs = x(39..70) at the given address, y = x(1..38) 64 elements up.
  auto v = run('u', 'n', -2);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0][3], 0);
  EXPECT_EQ(v[0][4], 64);
}

TEST(TrsvComplexQuotients, ModelsAndRanges) {
  vt::Rng rng(3);
  for (int i = 0; i < 2000; ++i) {
    vek_complex8 v{float(rng.uniform(-1e3, 1e3)), float(rng.uniform())}, d{float(rng.uniform()), float(rng.uniform())};
    i64 n = 1, lda = 1, inc = 1;
    vek_complex8 x = v;
    vt::fn<kernel_fn<vek_complex8>>("vek_blas_qj_ctrsv_lnn")(&n, &d, &lda, &x, &inc);
    auto want = model_quotient(v, d);
    ASSERT_EQ(std::memcmp(&x, &want, sizeof x), 0) << vt::hex(x) << " " << vt::hex(want) << " " << vt::hex(v) << vt::hex(d);
    vek_complex16 vz{rng.uniform(-1e3, 1e3), rng.uniform()}, dz{rng.uniform(), rng.uniform()}, xz = vz;
    vt::fn<kernel_fn<vek_complex16>>("vek_blas_qj_ztrsv_unn")(&n, &dz, &lda, &xz, &inc);
    auto wz = model_quotient(vz, dz);
    ASSERT_EQ(std::memcmp(&xz, &wz, sizeof xz), 0);
  }
  i64 n = 1, lda = 1, inc = 1;
  vek_complex8 d8{1e30f, 1e30f}, x8{1e30f, 0};
  vt::fn<kernel_fn<vek_complex8>>("vek_blas_qj_ctrsv_lnn")(&n, &d8, &lda, &x8, &inc);
  EXPECT_EQ(x8.re, 0.5f);
  EXPECT_EQ(x8.im, -0.5f);
  vek_complex16 d16{1e300, 1e300}, x16{1e300, 0};
  vt::fn<kernel_fn<vek_complex16>>("vek_blas_qj_ztrsv_lnn")(&n, &d16, &lda, &x16, &inc);
  EXPECT_EQ(x16.re, 0.5);
  EXPECT_EQ(x16.im, -0.5);
  vek_complex16 ds{1e-300, 0}, xs{1e-300, 0};
  vt::fn<kernel_fn<vek_complex16>>("vek_blas_qj_ztrsv_utn")(&n, &ds, &lda, &xs, &inc);
  EXPECT_EQ(xs.re, 1.0);
  EXPECT_EQ(xs.im, 0.0);
  // Transpose against conjugate transpose: A = (0, 1), x = (1, 0).
  vek_complex8 ai{0, 1}, xt{1, 0}, xc{1, 0};
  vt::fn<kernel_fn<vek_complex8>>("vek_blas_qj_ctrsv_ltn")(&n, &ai, &lda, &xt, &inc);
  vt::fn<kernel_fn<vek_complex8>>("vek_blas_qj_ctrsv_lcn")(&n, &ai, &lda, &xc, &inc);
  EXPECT_EQ(xt.re, 0.0f);
  EXPECT_EQ(xt.im, -1.0f);
  EXPECT_EQ(xc.re, 0.0f);
  EXPECT_EQ(xc.im, 1.0f);
}

TEST(TrsvComplexEdges, ZeroPivotAndZeroStepsAreNotSkipped) {
  for (const member& m : vek::trsv::complex_members) {
    if (m.d == vek::opt::diag::unit) continue;
    i64 n = 1, lda = 1, inc = 1;
    vek_complex8 d{0, 0}, x{0, 0};
    kernel<vek_complex8>(m)(&n, &d, &lda, &x, &inc);
    EXPECT_TRUE(std::isnan(x.re) && std::isnan(x.im));
    vek_complex16 dz{0, 0}, xz{0, 0};
    kernel<vek_complex16>(m)(&n, &dz, &lda, &xz, &inc);
    EXPECT_TRUE(std::isnan(xz.re) && std::isnan(xz.im));
  }
  // x_1 = 0 with an infinity below it in the column: NaN, handwritten (the reference skips).
  i64 n = 2, lda = 2, inc = 1;
  vek_complex16 a[4] = {{1, 0}, {INFINITY, 0}, {NAN, NAN}, {1, 0}};
  vek_complex16 x[2] = {{0, 0}, {1, 0}};
  vt::fn<kernel_fn<vek_complex16>>("vek_blas_qj_ztrsv_lnn")(&n, a, &lda, x, &inc);
  EXPECT_EQ(x[0].re, 0.0);
  EXPECT_TRUE(std::isnan(x[1].re));
  // n = 0 reads nothing.
  n = 0;
  for (const member& m : vek::trsv::complex_members) {
    kernel<vek_complex8>(m)(&n, nullptr, &lda, nullptr, &inc);
    kernel<vek_complex16>(m)(&n, nullptr, &lda, nullptr, &inc);
  }
  driver<vek_complex8>()("u", "c", "n", &n, nullptr, &lda, nullptr, &inc);
  driver<vek_complex16>()("l", "t", "u", &n, nullptr, &lda, nullptr, &inc);
}

}  // namespace
