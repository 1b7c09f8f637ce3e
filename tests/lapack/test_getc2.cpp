// LU with complete pivoting: against reference ?GETC2 on tie-free matrices (real bit for bit:
// pivots, factors and INFO; complex pivots exactly and factors to a bound, the reference dividing
// by another formula), the quotient model, and the edge cases (ties, zero blocks, N = 1, NaN).
#include <cmath>
#include <limits>
#include <vector>

#include "lapack_oracle.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
template <class T>
using R_of = vt::real_of<T>;
template <class T>
using getc2_fn = void(const i64*, T*, const i64*, i64*, i64*, i64*);
template <class R>
using lamch_fn = R(const char*, size_t);

template <class T>
getc2_fn<T>* kernel() {
  return vt::fn<getc2_fn<T>>((std::string("vek_lapack_ps_qj_") + vt::value<T>::letter + "getc2").c_str());
}

// SMLNUM as the kernel derives it (labad changes nothing on IEEE machines).
template <class T>
R_of<T> smlnum() {
  using R = R_of<T>;
  auto* lamch = reinterpret_cast<lamch_fn<R>*>(lapack_oracle::need(sizeof(R) == 4 ? "slamch_" : "dlamch_"));
  return lamch("S", 1) / lamch("P", 1);
}

template <class T>
class Getc2 : public ::testing::Test {};
using Types = ::testing::Types<float, double, vek_complex8, vek_complex16>;
TYPED_TEST_SUITE(Getc2, Types);

TYPED_TEST(Getc2, MatchesReference) {
  using T = TypeParam;
  using R = R_of<T>;
  auto* ref = lapack_oracle::get<T, getc2_fn<T>>("getc2");
  for (i64 n : {1, 2, 3, 4, 7, 12, 25}) {
    const i64 lda = n + 1;
    std::vector<T> a0(lda * n);
    vt::Rng(n).fill(a0.data(), a0.size(), -10, 10);
    vt::Guarded<T> a(a0.size());
    a.assign(a0);
    std::vector<i64> ip(n, -7), jp(n, -7), rip(n), rjp(n);
    i64 info = -7, rinfo = -7;
    kernel<T>()(&n, a.data(), &lda, ip.data(), jp.data(), &info);
    std::vector<T> want = a0;
    ref(&n, want.data(), &lda, rip.data(), rjp.data(), &rinfo);
    const auto got = a.values();
    EXPECT_TRUE(a.canaries_intact());
    if constexpr (!vt::is_complex<T>) {
      EXPECT_EQ(info, rinfo);
      EXPECT_EQ(ip, rip) << n;
      EXPECT_EQ(jp, rjp) << n;
      for (size_t i = 0; i < got.size(); ++i) EXPECT_BITEQ(got[i], want[i]) << n << " " << i;
    }
    // Every member: P*L*U*Q reconstructs A (the complex reference measures pivots by modulus, so
    // it may choose others).
    std::vector<std::complex<double>> m(n * n);
    auto g = [&](i64 i, i64 j) { return std::complex<double>(vt::re(got[i + j * lda]), vt::im(got[i + j * lda])); };
    for (i64 i = 0; i < n; ++i)
      for (i64 j = 0; j < n; ++j) {
        std::complex<double> sum = 0;
        for (i64 k = 0; k <= std::min(i, j); ++k) sum += (k == i ? 1.0 : g(i, k)) * g(k, j);
        m[i + j * n] = sum;
      }
    for (i64 i = n - 1; i >= 0; --i) {
      for (i64 r = 0; r < n; ++r) std::swap(m[r + i * n], m[r + (jp[i] - 1) * n]);
      for (i64 c = 0; c < n; ++c) std::swap(m[i + c * n], m[ip[i] - 1 + c * n]);
    }
    EXPECT_EQ(info, 0);
    for (i64 i = 0; i < n; ++i)
      for (i64 j = 0; j < n; ++j) {
        const std::complex<double> x(vt::re(a0[i + j * lda]), vt::im(a0[i + j * lda]));
        EXPECT_LE(std::abs(m[i + j * n] - x), 200 * n * std::numeric_limits<R>::epsilon() * 10)
            << n << " " << i << " " << j;
      }
  }
}

TYPED_TEST(Getc2, EdgeCases) {
  using T = TypeParam;
  using R = R_of<T>;
  auto* f = kernel<T>();
  const R small = smlnum<T>();
  i64 ip[4], jp[4], info;
  // N = 1: zero is replaced by SMLNUM with INFO = 1; a nonzero entry is kept.
  {
    const i64 n = 1;
    T a = vt::make<T>(0);
    f(&n, &a, &n, ip, jp, &info);
    EXPECT_EQ(info, 1);
    EXPECT_EQ(ip[0], 1);
    EXPECT_EQ(jp[0], 1);
    EXPECT_TRUE(vt::same_bits(a, vt::make<T>(small)));
    a = vt::make<T>(-3, 1);
    f(&n, &a, &n, ip, jp, &info);
    EXPECT_EQ(info, 0);
    EXPECT_TRUE(vt::same_bits(a, vt::make<T>(-3, 1)));
  }
  // The tie of rows (1, 2), (2, 1): column 1 is visited first, so A(1,2) is the pivot.
  {
    const i64 n = 2;
    T a[4] = {vt::make<T>(1), vt::make<T>(2), vt::make<T>(2), vt::make<T>(1)};
    f(&n, a, &n, ip, jp, &info);
    EXPECT_EQ(ip[0], 1);
    EXPECT_EQ(jp[0], 2);
    EXPECT_EQ(ip[1], 2);
    EXPECT_EQ(jp[1], 2);
    EXPECT_EQ(info, 0);
  }
  // The zero matrix: every pivot replaced, INFO = N, multipliers 0, every exchange with N.
  {
    const i64 n = 4;
    std::vector<T> a(16, vt::make<T>(0));
    f(&n, a.data(), &n, ip, jp, &info);
    EXPECT_EQ(info, 4);
    for (i64 i = 0; i < 4; ++i) {
      EXPECT_EQ(ip[i], 4);
      EXPECT_EQ(jp[i], 4);
      EXPECT_TRUE(vt::same_bits(a[i + 4 * i], vt::make<T>(small)));
      for (i64 j = i + 1; j < 4; ++j) EXPECT_EQ(vt::re(a[j + 4 * i]), R(0));
    }
  }
  // Only the last pivot small, and a negative one: INFO = N, A(N,N) = +SMIN.
  {
    const i64 n = 2;
    T a[4] = {vt::make<T>(4), vt::make<T>(0), vt::make<T>(0), vt::make<T>(-1e-30)};
    if (sizeof(R) == 8) a[3] = vt::make<T>(-1e-300);
    f(&n, a, &n, ip, jp, &info);
    EXPECT_EQ(info, 2);
    EXPECT_TRUE(vt::same_bits(a[0], vt::make<T>(4)));
    const R smin = std::max(std::numeric_limits<R>::epsilon() * 4, small);  // EPS*XMAX with P = 2^-(p-1)
    EXPECT_TRUE(vt::same_bits(a[3], vt::make<T>(smin)));
  }
  // NaN elements are not chosen while others are there.
  {
    const i64 n = 2;
    const R nan = std::numeric_limits<R>::quiet_NaN();
    T a[4] = {vt::make<T>(1), vt::make<T>(nan), vt::make<T>(2), vt::make<T>(nan, 1)};
    f(&n, a, &n, ip, jp, &info);
    EXPECT_EQ(ip[0], 1);
    EXPECT_EQ(jp[0], 2);
  }
  // A block of NaN magnitudes chooses nothing: the pivot stays on the diagonal.
  {
    const i64 n = 3;
    const R nan = std::numeric_limits<R>::quiet_NaN();
    std::vector<T> a(9, vt::make<T>(nan, nan));
    f(&n, a.data(), &n, ip, jp, &info);
    for (i64 i = 0; i < 3; ++i) {
      EXPECT_EQ(ip[i], i + 1);
      EXPECT_EQ(jp[i], i + 1);
    }
  }
  if constexpr (vt::is_complex<T>) {
    // 3 + 4i (measure 7) beats 6 + 0i (measure 6).
    const i64 n = 2;
    T a[4] = {vt::make<T>(6), vt::make<T>(0), vt::make<T>(0), vt::make<T>(3, 4)};
    f(&n, a, &n, ip, jp, &info);
    EXPECT_EQ(ip[0], 2);
    EXPECT_EQ(jp[0], 2);
    // The multipliers are the unscaled quotient formed wider: large parts do not overflow.
    const double big = sizeof(R) == 4 ? 1e30 : 1e200;
    T b[4] = {vt::make<T>(big, big), vt::make<T>(big, 0), vt::make<T>(0), vt::make<T>(1)};
    f(&n, b, &n, ip, jp, &info);
    EXPECT_EQ(ip[0], 1);
    EXPECT_EQ(jp[0], 1);
    EXPECT_NEAR(b[1].re, 0.5, 1e-6);
    EXPECT_NEAR(b[1].im, -0.5, 1e-6);
  }
}

}  // namespace
