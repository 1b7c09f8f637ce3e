// The application of one elementary reflector: the straight-line orders bit for bit against the
// reference ?LARFX (dlarfx left 1-8, right 1-10; clarfx left 1-10, right 1-2), every other order
// through the core's gemv and rank-1 entries (counted) to a bound and as an involution, and the
// edge cases and worked examples.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lapack_models.hpp"
#include "lapack_oracle.hpp"
#include "vek/blas2.h"
#include "vek_test.hpp"

namespace {

using vt::i64;
template <class T>
using R_of = vt::real_of<T>;
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// Every argument but the last goes by pointer, the sizes as 64-bit integers. The closing size_t is
// the length of the side string, passed by value, and the calls here give 1.
template <class T>
using larfx_fn = void(const char*, const i64*, const i64*, const T*, const T*, T*, const i64*, T*, size_t);

template <class T>
larfx_fn<T>* kernel() {
  return vt::fn<larfx_fn<T>>((std::string("vek_lapack_ps_qj_") + vt::value<T>::letter + "larfx").c_str());
}

// Largest order that has straight-line code for a side. The first test runs up to this order and
// the general-path test starts one above it, so a changed limit moves both.
template <class T>
int straight_max(bool left) {
  if constexpr (vt::is_complex<T>)
    return left ? 10 : 2;
  else
    return left ? 8 : 10;
}

template <class T>
class Larfx : public ::testing::Test {};
using Types = ::testing::Types<double, vek_complex8>;
TYPED_TEST_SUITE(Larfx, Types);

TYPED_TEST(Larfx, StraightLineOrdersMatchReferenceBitForBit) {
  using T = TypeParam;
  auto* f = kernel<T>();
  auto* ref = lapack_oracle::get<T, larfx_fn<T>>("larfx");
  for (bool left : {true, false})
    for (int order = 1; order <= straight_max<T>(left); ++order)
      for (i64 other : {1, 2, 7}) {
        // The reflector's order is m from the left and n from the right. ldc = m + 1 leaves a
        // padding row in each column, which is compared too: left, order 3, other 7 gives m 3, n
        // 7, ldc 4 and 28 elements.
        const i64 m = left ? order : other, n = left ? other : order, ldc = m + 1;
        auto v = model::random_values<T>(order, order), c = model::random_values<T>(ldc * n, order + other), r = c;
        const T tau = vt::make<T>(1.25, -0.5);
        // The straight-line orders need no workspace. A read would carry NaN into c, and a write
        // would show against the copy work0.
        std::vector<T> work(16, vt::make<T>(nan_value, nan_value));
        const auto work0 = work;
        f(left ? "l" : "R", &m, &n, v.data(), &tau, c.data(), &ldc, work.data(), 1);
        std::vector<T> rwork(16);
        ref(left ? "L" : "R", &m, &n, v.data(), &tau, r.data(), &ldc, rwork.data(), 1);
        EXPECT_TRUE(model::same(c, r)) << "left " << left << " order " << order << " other " << other;
        EXPECT_TRUE(model::same(work, work0));  // not touched
      }
}

TYPED_TEST(Larfx, GeneralPathIsAnInvolutionThroughTheCore) {
  using T = TypeParam;
  using R = R_of<T>;
  auto* f = kernel<T>();
  auto* ref = lapack_oracle::get<T, larfx_fn<T>>("larfx");
  const char* rank1 = vt::is_complex<T> ? "cgerc" : "dger";
  for (bool left : {true, false})
    for (int order : {straight_max<T>(left) + 1, 12, 17}) {
      const i64 other = 5;
      const i64 m = left ? order : other, n = left ? other : order, ldc = m;
      auto v = model::random_values<T>(order, 3 * order);
      // With s the sum of |v(i)|^2, H = I - tau*v*v^H squares to I + (tau^2*s - 2*tau)*v*v^H, and
      // tau = 2/s makes the bracket zero. For s = 4, tau = 0.5 and 0.25*4 - 1 = 0.
      double norm = 0;
      for (const T& e : v) norm += double(vt::re(e)) * vt::re(e) + double(vt::im(e)) * vt::im(e);
      const T tau = vt::make<T>(2.0 / norm, 0.0);  // a real reflector: H*H = I
      auto c = model::random_values<T>(ldc * n, 9), c0 = c, r = c;
      // The NaN means the kernel has to write work before it reads it, so the matrix-vector
      // product may not accumulate into the old contents.
      std::vector<T> work(32, vt::make<T>(nan_value, 0));
      vek_core_test_record_gemv(1);
      // The rank-1 count is taken as a difference around the call, while the gemv count is
      // expected to be exactly 1 in each pass. Both are read before recording is switched off.
      const i64 before = vek_core_test_entry_calls(rank1);
      f(left ? "L" : "r", &m, &n, v.data(), &tau, c.data(), &ldc, work.data(), 1);
      EXPECT_EQ(vek_core_test_gemv_calls(), 1);
      EXPECT_EQ(vek_core_test_entry_calls(rank1), before + 1);
      vek_core_test_record_gemv(0);
      std::vector<T> rwork(32);
      ref(left ? "L" : "R", &m, &n, v.data(), &tau, r.data(), &ldc, rwork.data(), 1);
      EXPECT_LT(model::rel_diff(c, r), 64 * std::numeric_limits<R>::epsilon()) << left << " " << order;
      // The second application to the same c has to bring back c0. It carries the rounding of two
      // passes, hence a wider bound than the comparison with the reference.
      f(left ? "L" : "r", &m, &n, v.data(), &tau, c.data(), &ldc, work.data(), 1);
      EXPECT_LT(model::rel_diff(c, c0), 256 * std::numeric_limits<R>::epsilon()) << left << " " << order;
    }
}

TYPED_TEST(Larfx, ZeroTauAndNaNTau) {
  using T = TypeParam;
  auto* f = kernel<T>();
  const i64 m = 3, n = 4, ldc = 3;
  // Both signs of zero have to count as zero, in either part. The null side, v, c and work mean
  // that the kernel must return on tau alone.
  for (T tau : {vt::make<T>(0, 0), vt::make<T>(-0.0, 0), vt::make<T>(0, -0.0)}) {
    f(nullptr, &m, &n, nullptr, &tau, nullptr, &ldc, nullptr, 1);  // nothing else is read
  }
  for (T tau : {vt::make<T>(nan_value, 0), vt::make<T>(0, vt::is_complex<T> ? nan_value : 0.0)}) {
    // For double the second tau in the list is a plain zero, which would leave c as it was, so it
    // is skipped.
    if (!vt::is_complex<T> && !std::isnan(vt::re(tau))) continue;
    auto v = model::random_values<T>(4, 1), c = model::random_values<T>(12, 2);
    std::vector<T> work(4);
    f("L", &m, &n, v.data(), &tau, c.data(), &ldc, work.data(), 1);
    for (const T& e : c) EXPECT_TRUE(std::isnan(vt::re(e)) || std::isnan(vt::im(e)));
  }
}

// An order of 0 takes the general path: the core's entries receive the sizes as they are and
// change nothing.
TYPED_TEST(Larfx, OrderZeroGoesToTheCore) {
  using T = TypeParam;
  auto* f = kernel<T>();
  const char* rank1 = vt::is_complex<T> ? "cgerc" : "dger";
  for (bool left : {true, false}) {
    const i64 m = left ? 0 : 3, n = left ? 3 : 0, ldc = 3;
    auto c = model::random_values<T>(9, 1), v = model::random_values<T>(3, 2);
    const auto before = c;
    std::vector<T> work(3);
    const T tau = vt::make<T>(0.5, 0);
    vek_core_test_record_gemv(1);
    const i64 calls = vek_core_test_entry_calls(rank1);
    f(left ? "L" : "R", &m, &n, v.data(), &tau, c.data(), &ldc, work.data(), 1);
    EXPECT_EQ(vek_core_test_gemv_calls(), 1);
    vek_core_test_record_gemv(0);
    EXPECT_EQ(vek_core_test_entry_calls(rank1), calls + 1);
    EXPECT_TRUE(model::same(c, before));
  }
}

TEST(Larfx, WorkedExamples) {
  {
    auto* f = kernel<double>();
    // v'c = 1*1 + 0.5*2 = 2, times tau is 1, and c - 1*v = (0, 1.5). Each step is exact in binary,
    // so the results are compared for equality.
    const double v[2] = {1.0, 0.5}, tau = 0.5;
    double c[2] = {1.0, 2.0}, work[2];
    i64 m = 2, n = 1, ldc = 2;
    f("L", &m, &n, v, &tau, c, &ldc, work, 1);
    EXPECT_EQ(c[0], 0.0);
    EXPECT_EQ(c[1], 1.5);
    double row[2] = {1.0, 2.0};
    m = 1, n = 2, ldc = 1;
    f("R", &m, &n, v, &tau, row, &ldc, work, 1);
    EXPECT_EQ(row[0], 0.0);
    EXPECT_EQ(row[1], 1.5);
  }
  {
    using C = vek_complex8;
    auto* f = kernel<C>();
    // From the left v is conjugated in the product: v^H c = 1*1 + (-i)*i = 2, so c - 2*v = (-1,
    // -i).
    const C v[2] = {{1, 0}, {0, 1}}, tau{1, 0};
    C c[2] = {{1, 0}, {0, 1}}, work[2];
    i64 m = 2, n = 1, ldc = 2;
    f("L", &m, &n, v, &tau, c, &ldc, work, 1);
    EXPECT_EQ(c[0].re, -1.0f);
    EXPECT_EQ(c[0].im, 0.0f);
    EXPECT_EQ(c[1].re, 0.0f);
    EXPECT_EQ(c[1].im, -1.0f);
    // From the right the row meets v without conjugation: 1*1 + i*i = 0, so nothing is subtracted
    // and the row stays (1, i).
    C row[2] = {{1, 0}, {0, 1}};
    m = 1, n = 2, ldc = 1;
    f("R", &m, &n, v, &tau, row, &ldc, work, 1);
    EXPECT_EQ(row[0].re, 1.0f);
    EXPECT_EQ(row[1].im, 1.0f);
    // order 1 with v = (1, 0), tau = (1, 0): the row becomes zero
    C one_row[3] = {{2, 3}, {4, 5}, {6, 7}};
    // With m = 1 only v[0] belongs to the reflector, so H is the number 1 - 1*|1|^2 = 0.
    m = 1, n = 3, ldc = 1;
    f("L", &m, &n, v, &tau, one_row, &ldc, work, 1);
    for (const C& e : one_row) EXPECT_EQ(std::fabs(e.re) + std::fabs(e.im), 0.0f);
  }
}

}  // namespace
